// The stand-in's workspace storage service ("/storage/1" to "/storage/9"): listing, downloading,
// the edit lock and a staged change set per user that a commit applies all at once. Requests are
// read with the service's own decoder (the enciphered JSON field, then for uploads the framed
// gzip chunks); replies are built here, apart from the program's readers.
//
// Names of files are refused (4) unless they are plain file names (storage_store.h), before the
// service makes any path of them. A staged set holds no more than the workspace's quota: an
// upload whose size would take the sizes staged past it is refused (10) before anything of it is
// written. A commit refused (10, 11) removes the staged set, and so do giving the lock back and a
// lock taken over by another session; a staged removal removes the bytes of the upload it
// replaces, and a commit the blobs its list no longer names.
// Result codes beside those the program knows: 4 a request the service cannot read, 5 an
// unknown workspace, 9 chunks that do not continue the staged upload, 11 a commit whose staged
// uploads are incomplete or do not match their hash.
#pragma once

#include "tools/standin_server/provisioning.h"
#include "tools/standin_server/storage_faults.h"
#include "tools/standin_server/storage_store.h"

#include <httplib.h>

#include <mutex>
#include <string>

namespace Tavrik::Standin {

enum StorageServiceResult : int {
    kStorageServiceOk = 0,
    kStorageServiceLocked = 1,
    kStorageServiceUnknownUser = 2,
    kStorageServiceWrongPassword = 3,
    kStorageServiceBadRequest = 4,
    kStorageServiceUnknownSpace = 5,
    kStorageServiceNotLockHolder = 7,
    kStorageServiceTooLarge = 8,
    kStorageServiceOutOfOrder = 9,
    kStorageServiceNoRoom = 10,
    kStorageServiceIncomplete = 11,
    kStorageServiceWriteFailed = 14,
};

class StorageService {
public:
    StorageService(const std::string& dataFolder, Provisioning provisioning);

    void AddRoutes(httplib::Server& server);
    // Removes what commits killed midway left in the workspaces' folders (StorageStore::
    // ClearLeftovers), at a start.
    void ClearLeftovers();
    // The control routes of storage_faults.h, for tests.
    void AddFaultRoutes(httplib::Server& server);

private:
    void Answer(int number, const httplib::Request& request, httplib::Response& response);

    StorageStore store_;
    Provisioning provisioning_;
    StorageFaults faults_;
    std::mutex mutex_;  // serialises every change and read of the store
};

}  // namespace Tavrik::Standin
