// Whole-file reads and atomic replacement for the small files of the chart collection
// (cells.cat, global.smc, global.ftb).
//
// The files are a few hundred kilobytes at most, so a reader takes the whole file into memory and
// checks every count against the bytes that remain. A writer never touches the existing file: it
// writes a temporary file in the same folder, flushes it to disk and renames it over the old
// one, so a failed or interrupted write leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik {

// The whole file; empty when it does not open or cannot be read to its end (no file of the
// collection is valid empty, so its loader refuses that as it refuses a damaged file).
std::vector<std::uint8_t> ReadDataFile(const std::string& path);

// The start of the name of ReplaceDataFile's temporary files; it begins with '.', which no
// workspace file's name may.
inline constexpr char kReplacementPrefix[] = ".writing-";

// Replaces the file at `path` with `bytes` atomically; false, with the old file unchanged and
// no temporary file left, when any step fails. The temporary file is written beside it as
// kReplacementPrefix, the file's name, '.' and six random characters: a process killed between
// the write and the rename leaves that behind, for the next start to remove.
bool ReplaceDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A rollback journal that SQLite left beside a database (its writer killed inside a transaction)
// belongs to those bytes: the next connection that may write rolls it back into whatever file
// then has the database's name, which corrupts a file fetched or written in its place. So the
// journal moves with its file when the file is kept under another name, and goes when the file is
// deleted or replaced. Renames the file at `from` to `to`, with its journal when it has one; false,
// with nothing moved, when the file cannot be renamed.
bool MoveDataFile(const std::string& from, const std::string& to);
// Removes the file at `path` with its journal; false when the file was there and stays.
bool RemoveDataFile(const std::string& path);
// Removes a journal left beside the file at `path`, which has just been replaced.
void RemoveJournalOf(const std::string& path);

// Moves a file that did not load out of the way of the next save, under its name followed by
// ".damaged" (".damaged.2", ".damaged.3", ... up to ".damaged.100", the first name not taken),
// with its journal, so the user still has it; the new name without folder, or empty when it
// could not be moved. A file without a journal whose bytes one of those copies holds already
// takes that copy's place instead: the same damaged file met again (a workspace's damaged copy
// fetched once more, say) is kept once, also when every name is taken.
std::string KeepDamagedDataFile(const std::string& path);

// A read position over a byte buffer; each take fails, moving nothing, when the bytes it asks
// for are not there.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

    std::size_t Remaining() const noexcept { return size_ - position_; }
    bool Take(std::size_t length, const std::uint8_t*& bytes) noexcept;
    bool TakeInt32(std::int32_t& value) noexcept;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace Tavrik
