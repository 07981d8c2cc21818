// Whole-file reads and the write-sync-rename replacement of the collection's small files.
#include "store/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/byte_buffer.h"
#include "core/file_system.h"
#include "core/path.h"

namespace Tavrik {
namespace {

// Writes all bytes, retrying short writes and interrupted calls.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The folder of a path, for syncing the rename; "." for a bare file name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The mkstemp pattern of the temporary file beside `path`: the file's name behind
// kReplacementPrefix, so that the start-up clean-up can tell a killed write's leftover from any
// file of the folder.
std::string TemporaryPattern(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + kReplacementPrefix + path.substr(nameStart) + ".XXXXXX";
}

// SQLite's name for the rollback journal of a database.
std::string JournalPath(const std::string& path) { return NativePath(path) + "-journal"; }

// Names tried for a damaged file before giving up: more damaged copies than that are not kept.
constexpr int kDamagedCopies = 100;

// The name of the `copy`th kept copy of the file at `path`.
std::string DamagedCopyPath(const std::string& path, int copy)
{
    return path + ".damaged" + (copy == 1 ? std::string() : "." + std::to_string(copy));
}

// Whether the two files hold the same bytes; false when either cannot be read whole.
bool SameBytes(const std::string& one, const std::string& other)
{
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(NativePath(one), failed);
    if (failed || std::filesystem::file_size(NativePath(other), failed) != size || failed) return false;
    std::FILE* first = std::fopen(NativePath(one).c_str(), "rb");
    std::FILE* second = first == nullptr ? nullptr : std::fopen(NativePath(other).c_str(), "rb");
    constexpr std::size_t kBlock = 65536;
    std::vector<std::uint8_t> ours(kBlock), theirs(kBlock);
    bool same = second != nullptr;
    for (std::size_t got = kBlock; same && got == kBlock;) {
        got = std::fread(ours.data(), 1, kBlock, first);
        same = std::fread(theirs.data(), 1, kBlock, second) == got && std::memcmp(ours.data(), theirs.data(), got) == 0;
    }
    same = same && std::ferror(first) == 0 && std::ferror(second) == 0;
    if (second != nullptr) std::fclose(second);
    if (first != nullptr) std::fclose(first);
    return same;
}

}  // namespace

bool MoveDataFile(const std::string& from, const std::string& to)
{
    if (std::rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0) return false;
    // Without a journal there is nothing to move.
    std::rename(JournalPath(from).c_str(), JournalPath(to).c_str());
    return true;
}

bool RemoveDataFile(const std::string& path)
{
    const bool removed = std::remove(NativePath(path).c_str()) == 0 || errno == ENOENT;
    if (removed) RemoveJournalOf(path);
    return removed;
}

void RemoveJournalOf(const std::string& path) { std::remove(JournalPath(path).c_str()); }

std::string KeepDamagedDataFile(const std::string& path)
{
    // A journal makes the file another database than its bytes say, whatever copy they match.
    const bool journal = FileExists(JournalPath(path));
    std::string kept;
    for (int copy = 1; copy <= kDamagedCopies; ++copy) {
        const std::string name = DamagedCopyPath(path, copy);
        if (!FileExists(name)) {
            if (kept.empty()) kept = name;
        } else if (!journal && !FileExists(JournalPath(name)) && SameBytes(path, name)) {
            // Kept already (the same damaged copy fetched again, say): it takes that copy's place.
            kept = name;
            break;
        }
    }
    if (kept.empty() || !MoveDataFile(path, kept)) return {};
    return kept.substr(kept.find_last_of('/') + 1);
}

std::vector<std::uint8_t> ReadDataFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(NativePath(path).c_str(), "rb");
    if (file == nullptr) return bytes;
    std::uint8_t block[65536];
    std::size_t got = sizeof block;
    while (got == sizeof block) {
        got = std::fread(block, 1, sizeof block, file);
        bytes.insert(bytes.end(), block, block + got);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) bytes.clear();
    return bytes;
}

bool ReplaceDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string target = NativePath(path);
    std::string temporary = TemporaryPattern(target);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    // mkstemp creates the file private to the user; the data files are as readable as any other.
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    RemoveJournalOf(path);
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool ByteCursor::Take(std::size_t length, const std::uint8_t*& bytes) noexcept
{
    if (length > Remaining()) return false;
    bytes = data_ + position_;
    position_ += length;
    return true;
}

bool ByteCursor::TakeInt32(std::int32_t& value) noexcept
{
    const std::uint8_t* bytes = nullptr;
    if (!Take(4, bytes)) return false;
    value = LoadLE<std::int32_t>(bytes);
    return true;
}

}  // namespace Tavrik
