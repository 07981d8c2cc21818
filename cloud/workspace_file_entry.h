// One file of the cloud workspace as the session knows it: what the server lists (name, content
// hash, size, upload time and uploader) and what this machine has done with it (the local state).
#pragma once

#include <cstdint>
#include <string>

// The local state of a workspace file. Readers outside the workspace code treat InSync,
// Modified and Added as "present in the data folder".
enum WorkspaceFileState : int {
    NotDownloaded = 0,  // listed on the server, no valid local copy
    InSync = 1,         // the local copy equals the server's
    Modified = 2,       // listed on the server and changed locally since
    Added = 3,          // exists locally only; uploaded as a new file at the next synchronisation
    Removed = 4,        // removed locally; removed on the server at the next synchronisation
};

// A plain copyable value; callers outside the session get copies.
struct WorkspaceFileEntry {
    std::string name;        // as the server lists it; compared upper-cased (ASCII letters only)
    std::uint64_t hash = 0;  // XXH64 (seed 0) of the bytes; 0 for a local-only file
    std::int32_t size = 0;   // bytes; 0 for a local-only file
    std::int64_t time = 0;   // seconds since 1970 of the last upload; 0 for a local-only file
    std::string uploaderId;  // device identifier of the uploader; empty for a local-only file
    int state = NotDownloaded;

    bool operator==(const WorkspaceFileEntry&) const = default;
};

// True for the states in which the file is present in the data folder.
constexpr bool IsLocalState(int state) noexcept
{
    return state == InSync || state == Modified || state == Added;
}
