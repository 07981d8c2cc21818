// Which stand-ins use one data folder, so that a start clears only what no running stand-in can
// still be using: every stand-in holds a shared lock on "<data folder>/standin.lock" for as long
// as it runs, and a start that finds nobody holding it takes it alone first and runs its clearing
// then. The lock is the system's (flock): a stand-in killed midway gives it up with its process.
#pragma once

#include <functional>
#include <string>

namespace Tavrik::Standin {

class DataFolderLock {
public:
    // Creates the folder when it is missing and takes the lock, running `whenAlone` first when no
    // other stand-in uses the folder. Waits while another start clears the folder.
    DataFolderLock(const std::string& folder, const std::function<void()>& whenAlone);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False when the lock could not be taken (the folder cannot be made or written); nothing was
    // cleared then.
    bool Held() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace Tavrik::Standin
