// The rule every name of a file in the data folder follows before a path is made of it. Names
// come from outside: the storage service's file list, the catalogue's entries, the file-list
// record of an earlier version. A name that climbs out of the folder ("../x"), names another
// place ("/etc/passwd"), a subfolder ("a/b.lst") or hides a terminator (a NUL byte cuts the path
// the system sees) must never reach a file operation.
#pragma once

#include <string>

namespace Tavrik {

// The most characters a workspace file's name has: the storage service's own limit.
inline constexpr unsigned kMaxDataFileNameCharacters = 256;

// True for a name that stands for one file directly in the data folder: not empty, at most
// kMaxDataFileNameCharacters UTF-8 characters, not beginning with '.' (so neither "." nor ".."
// nor the program's own temporaries), and without '/', '\' (read as a separator) or control
// characters, NUL among them.
bool IsDataFolderName(const std::string& name) noexcept;

}  // namespace Tavrik
