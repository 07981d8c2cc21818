// The binary record under which the workspace session keeps its file list, the local states and
// the edit lock across runs (the blob value of "TAVRIK.FLST" in the settings database).
//
// Layout, little-endian, strings as a uint16 byte length and UTF-8 bytes without terminator:
//   uint32 count; per entry: name, uint64 hash, int32 size, int64 time, uploader id, uint8 state;
//   uint8 edit flag; uint64 lock id; user; uint64 password hash; uint32 XXH32 (seed 0) of
//   every byte before it.
// An empty list without a lock is 27 bytes; an entry is 25 + name bytes + uploader bytes.
// The record has no version: a changed layout shows as a checksum or length failure.
#pragma once

#include "cloud/workspace_file_entry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The edit-lock part of the record.
struct WorkspaceEditData {
    bool editMode = false;
    std::int64_t lockUid = 0;
    std::string user;
    std::uint64_t passwordHash = 0;
};

// Bytes of the record of an empty list outside edit mode.
inline constexpr std::size_t kEmptyFileListRecordBytes = 27;

// Empties `out` and writes the record. A name, uploader id or user longer than 65535 bytes
// cannot be stored: the result is false and `out` is empty, never a record with a cut string.
bool WriteFileList(const std::vector<WorkspaceFileEntry>& files, const WorkspaceEditData& edit,
                   std::vector<std::uint8_t>& out);

// The same record, except that an entry whose upper-cased name is a key of `states` is written
// with that state; the entries themselves are not changed.
bool WriteFileListWithStates(const std::vector<WorkspaceFileEntry>& files, const std::map<std::string, int>& states,
                             const WorkspaceEditData& edit, std::vector<std::uint8_t>& out);

// Reads a record. False, with `files` empty and `edit` at its defaults, when the checksum does
// not match or any field does not fit; bytes between the password hash and the checksum are
// ignored. A non-zero edit flag byte reads as true.
bool ParseFileList(const std::uint8_t* data, std::size_t length, std::vector<WorkspaceFileEntry>& files,
                   WorkspaceEditData& edit);
