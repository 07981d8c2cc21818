// Reply bodies read as they are sent.
#include "tools/standin_server/body_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace Tavrik::Standin {
namespace {

// An open file, closed with its last reader.
class OpenFile {
public:
    explicit OpenFile(int fd) noexcept : fd_(fd) {}
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Appends all of the bytes or none: on failure `piece` is cut back to the size it came with.
    // pread takes its own offset and leaves the file position alone, so readers sharing the
    // descriptor do not disturb each other.
    bool ReadAt(std::size_t offset, std::size_t length, std::string& piece) const
    {
        const std::size_t start = piece.size();
        piece.resize(start + length);
        for (std::size_t done = 0; done < length;) {
            const ssize_t n = ::pread(fd_, piece.data() + start + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ends before the wanted piece does, which counts as a failure
            // like a read error.
            if (n <= 0) {
                piece.resize(start);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

}  // namespace

BodySource BytesSource(std::string bytes)
{
    // std::function needs a copyable reader; copies of it share this one string instead of
    // duplicating the body.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    return {shared->size(), [shared](std::size_t offset, std::size_t length, std::string& piece) {
                piece.append(*shared, offset, length);
                return true;
            }};
}

std::optional<BodySource> FileSource(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The descriptor gets its owner before the checks below, so that their early returns close it
    // too.
    auto file = std::make_shared<const OpenFile>(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // The size is fixed here: bytes added to the file later are not part of the body.
    return BodySource{static_cast<std::size_t>(status.st_size),
                      [file](std::size_t offset, std::size_t length, std::string& piece) {
                          return file->ReadAt(offset, length, piece);
                      }};
}

}  // namespace Tavrik::Standin
