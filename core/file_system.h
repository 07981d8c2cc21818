// Existence and kind tests, deletion of files and folder trees, folder listing with wildcards,
// the upward search for a data file beside the program, and folder creation.
// UTF-8 paths reach the file system as they are (with '\' read as a separator); UTF-16 paths
// are converted to UTF-8 first. Every operation reports failure by its result only.
#pragma once

#include <string>
#include <vector>

namespace Tavrik {

// Path kinds of GetPathKind.
inline constexpr int kPathMissing = -1;
inline constexpr int kPathFile = 0;
inline constexpr int kPathFolder = 1;

// Listing kinds of FindFilesW.
inline constexpr int kListAny = 0;
inline constexpr int kListFiles = 1;
inline constexpr int kListFolders = 2;

// Most entries ListFiles collects and RemoveTree removes from one folder in one call.
inline constexpr int kMaxListedFiles = 10000;

// True when a file or folder exists at the path; false for an empty path.
bool FileExists(const std::string& path);
bool FileExistsW(const std::u16string& path);

// kPathMissing (also for an empty path), kPathFile or kPathFolder. When `isEmpty` is given it is
// first set to true and, for a folder, to whether the folder is empty.
int GetPathKind(const std::u16string& path, bool* isEmpty = nullptr);

// Deletes a file; false for an empty path or a failed deletion.
bool RemoveFile(const std::string& path);

// Deletes a file, or a folder with everything below it. A symbolic link is removed itself,
// never what it points to. Reports nothing.
void RemoveTree(const std::u16string& path);

// Appends to `out` the full paths (folder, separator, name) of the entries of `folder` that
// match the wildcard `pattern` ('*' and '?', letters matched without regard to case, "*.*"
// matching every name) and fit `kind`, in name order; with `recursive`, then those of every
// subfolder, depth first. Symbolic links to folders are listed but never descended into.
// `maximum` (0 for none) caps the size of `out`, counting entries that were there before.
void FindFilesW(const std::u16string& folder, const std::u16string& pattern, std::vector<std::u16string>& out,
                int kind, bool recursive, int maximum);

// FindFilesW for files only, at most kMaxListedFiles, in UTF-8.
void ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& out,
               bool recursive);

// Looks for `name` in `folder` and up to four parent levels ("../" appended each time); on
// success `out` is the folder where it was found, "../" parts kept.
bool FindFileUpwards(const std::string& folder, const std::string& name, std::string& out);

// Makes sure that a folder exists at `path` (one level; missing parents are not created).
// A file in the way is deleted only when `replaceFile` is set.
bool MakeDirectory(const std::string& path, bool replaceFile);

}  // namespace Tavrik
