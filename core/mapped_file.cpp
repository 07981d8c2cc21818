// The mapping is made only by Map, so that a caller can open a file, look at its size and set a
// limit before any address space is used.
#include "core/mapped_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/path.h"

namespace Tavrik {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path)
{
    Close();
    if (path.empty()) return false;
    const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
        close(fd);
        return false;
    }
    // Only a regular file with content can be mapped.
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    fileSize = info.st_size;
    return true;
}

bool MappedFile::Map()
{
    Unmap();
    if (fd_ < 0 || fileSize <= 0 || (sizeLimit > 0 && fileSize > sizeLimit)) return false;
    void* view = mmap(nullptr, static_cast<std::size_t>(fileSize), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) {
        error = errno;
        return false;
    }
    data = static_cast<const std::uint8_t*>(view);
    size = fileSize;
    return true;
}

void MappedFile::Unmap() noexcept
{
    if (data != nullptr) munmap(const_cast<std::uint8_t*>(data), static_cast<std::size_t>(size));
    data = nullptr;
    size = 0;
    position = 0;
}

void MappedFile::Close() noexcept
{
    Unmap();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    fileSize = -1;
    error = 0;
}

}  // namespace Tavrik
