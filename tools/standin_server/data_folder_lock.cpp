// The lock of a stand-in's data folder; see data_folder_lock.h.
#include "tools/standin_server/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace Tavrik::Standin {
namespace {

constexpr char kLockFileName[] = "standin.lock";

int Flock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder, const std::function<void()>& whenAlone) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Not inherited by the converters the stand-in starts: a converter outliving its stand-in for
    // a moment would hold the lock for it.
    const int fd = ::open((std::filesystem::path(folder) / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        whenAlone();
    } else if (errno != EWOULDBLOCK) {
        ::close(fd);
        return;
    }
    // From exclusive to shared, or waiting for shared while another start clears the folder.
    if (Flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace Tavrik::Standin
