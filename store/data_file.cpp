// Whole-file reads and the write-sync-rename replacement of the collection's small files.
#include "store/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    for (int copy = 1; copy <= kDamagedCopies; ++copy) {
        const std::string kept = path + ".damaged" + (copy == 1 ? std::string() : "." + std::to_string(copy));
        if (FileExists(kept)) continue;
        if (!MoveDataFile(path, kept)) return {};
        return kept.substr(kept.find_last_of('/') + 1);
    }
    return {};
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
