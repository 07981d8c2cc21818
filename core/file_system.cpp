// File and folder operations on POSIX. Entries are listed in name order, which is the order
// in which the file systems the program was designed on list them and keeps imports and tests
// repeatable. Wildcards follow the file-dialog convention: '*' and '?', letters matched without
// regard to case, "*.*" for every name.
#include "core/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "core/code_page.h"
#include "core/path.h"

namespace Tavrik {
namespace {

// The parent levels FindFileUpwards climbs, besides the folder itself.
constexpr int kUpwardLevels = 4;
// Permissions of new folders before the process's umask.
constexpr mode_t kFolderMode = 0777;

std::string Native(const std::u16string& path) { return NativePath(WideToUtf8(path, kCodePageUtf8)); }

// Closes the stream on every return path. unique_ptr skips its deleter for a null pointer, so a
// failed opendir never reaches closedir.
struct DirCloser {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The names in a folder other than "." and "..", sorted; empty when it cannot be read.
std::vector<std::string> FolderNames(const std::string& native)
{
    std::vector<std::string> names;
    // An empty path stands for the current folder here, which lets FindFilesW list it with bare
    // names as results.
    const DirHandle dir(opendir(native.empty() ? "." : native.c_str()));
    if (!dir) return names;
    // readdir returns null both at the end and on an error, so a listing that breaks off keeps the
    // names read so far.
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // The order is by UTF-8 bytes, not by dictionary: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

// stat follows symbolic links, so a link to a folder is a folder and a link whose target is gone
// is missing. Callers that must see the link itself use lstat instead.
int PathKindNative(const std::string& native, bool* isEmpty)
{
    if (isEmpty != nullptr) *isEmpty = true;
    struct stat info {};
    if (native.empty() || stat(native.c_str(), &info) != 0) return kPathMissing;
    if (!S_ISDIR(info.st_mode)) return kPathFile;
    // The first real entry settles the answer, so a large folder is not read to its end. A folder
    // that cannot be opened keeps the value true set above.
    if (isEmpty != nullptr) {
        const DirHandle dir(opendir(native.c_str()));
        if (dir) {
            while (const dirent* entry = readdir(dir.get())) {
                const std::string_view name(entry->d_name);
                if (name != "." && name != "..") {
                    *isEmpty = false;
                    break;
                }
            }
        }
    }
    return kPathFolder;
}

// Folds only A to Z; every other character must match exactly.
char16_t FoldAscii(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Matches greedily and remembers only the last star. With "*ab" and "aab", the star first takes
// nothing, "a" matches, then "b" fails on the second "a"; the star takes one character, and "ab"
// matches the rest.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name) noexcept
{
    // Matched character by character, this pattern would demand a dot and miss names such as
    // "README".
    if (pattern == u"*.*") return true;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::u16string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::u16string_view::npos) {
            // The last star takes one more character and the pattern after it starts over.
            // resumeAt only grows, so the loop ends.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Stars left over match nothing, but any other leftover fails: "a?" does not match "a".
    return p == pattern.size();
}

bool FitsKind(const std::string& native, int kind)
{
    // Returns before the stat, so links without a target are listed too; RemoveTree needs them in
    // its list to empty a folder.
    if (kind == kListAny) return true;
    const bool folder = PathKindNative(native, nullptr) == kPathFolder;
    // Whatever is not a folder passes as a file, including a link whose target is gone.
    return kind == kListFolders ? folder : !folder;
}

// A real folder, not a symbolic link to one: the folders that a recursive search enters.
bool IsRealFolder(const std::string& native)
{
    struct stat info {};
    // lstat looks at the link itself. With stat, a link pointing to a parent folder would send the
    // search round in circles.
    return lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Full(const std::vector<std::u16string>& out, int maximum) noexcept
{
    return maximum > 0 && out.size() >= static_cast<std::size_t>(maximum);
}

}  // namespace

bool FileExists(const std::string& path) { return !path.empty() && PathKindNative(NativePath(path), nullptr) != kPathMissing; }

bool FileExistsW(const std::u16string& path) { return !path.empty() && PathKindNative(Native(path), nullptr) != kPathMissing; }

int GetPathKind(const std::u16string& path, bool* isEmpty)
{
    // Set here as well, because an empty path returns before PathKindNative can set it.
    if (isEmpty != nullptr) *isEmpty = true;
    if (path.empty()) return kPathMissing;
    return PathKindNative(Native(path), isEmpty);
}

bool RemoveFile(const std::string& path)
{
    if (path.empty()) return false;
    const std::string native = NativePath(path);
    struct stat info {};
    // A folder is no file, also where unlink could remove one.
    if (lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    return unlink(native.c_str()) == 0;
}

void RemoveTree(const std::u16string& path)
{
    if (path.empty()) return;
    const std::string native = Native(path);
    struct stat info {};
    if (lstat(native.c_str(), &info) != 0) return;
    // A link is removed itself: following it would empty a folder outside the tree.
    if (!S_ISDIR(info.st_mode)) {
        unlink(native.c_str());
        return;
    }
    std::vector<std::u16string> entries;
    // Lists one level only, since the recursion below does the descending. The list is fresh for
    // each folder, so the cap applies to each folder separately.
    FindFilesW(path, u"*.*", entries, kListAny, false, kMaxListedFiles);
    for (const std::u16string& entry : entries) RemoveTree(entry);
    // rmdir takes only an empty folder, so the entries must go first; if one could not be deleted,
    // the folder stays.
    rmdir(native.c_str());
}

void FindFilesW(const std::u16string& folder, const std::u16string& pattern, std::vector<std::u16string>& out,
                int kind, bool recursive, int maximum)
{
    if (kind < kListAny || kind > kListFolders || pattern.empty() || pattern == u"." || pattern == u"..") return;
    std::u16string dir = folder;
    // An empty folder gets no separator, because a separator alone would name the root instead of
    // the current folder.
    if (!dir.empty() && !IsPathSeparator(dir.back())) dir.push_back(static_cast<char16_t>(kPathSeparator));
    const std::string nativeDir = Native(dir);

    // One reading serves both passes: matches of this folder first, then its subfolders.
    const std::vector<std::string> names = FolderNames(nativeDir);
    for (const std::string& name : names) {
        if (Full(out, maximum)) break;
        const std::u16string wideName = FromUtf8(name);
        if (WildcardMatch(pattern, wideName) && FitsKind(nativeDir + name, kind)) out.push_back(dir + wideName);
    }
    if (!recursive || Full(out, maximum)) return;

    // Subfolders are entered whether or not their names match, so "*.txt" also finds files below
    // "data".
    for (const std::string& name : names) {
        if (!IsRealFolder(nativeDir + name)) continue;
        FindFilesW(dir + FromUtf8(name), pattern, out, kind, true, maximum);
        // All levels append to the same list, so a cap reached deep down stops every level above
        // it.
        if (Full(out, maximum)) return;
    }
}

void ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& out, bool recursive)
{
    std::vector<std::u16string> found;
    // Collecting into a separate list makes the cap count only this call's finds, not what the
    // caller's list already held.
    FindFilesW(FromUtf8(folder), FromUtf8(pattern), found, kListFiles, recursive, kMaxListedFiles);
    for (const std::u16string& path : found) out.push_back(WideToUtf8(path, kCodePageUtf8));
}

bool FindFileUpwards(const std::string& folder, const std::string& name, std::string& out)
{
    std::string dir = WithTrailingSlash(folder);
    // Level 0 is the folder itself, so five folders are tried. A find two levels above "data/"
    // gives "data/../../".
    for (int level = 0; level <= kUpwardLevels; ++level) {
        // FileExists accepts a folder of that name too.
        if (FileExists(dir + name)) {
            out = dir;
            return true;
        }
        dir += "../";
    }
    return false;
}

bool MakeDirectory(const std::string& path, bool replaceFile)
{
    const std::string native = NativePath(path);
    const int kind = PathKindNative(native, nullptr);
    if (kind == kPathFolder) return true;
    // The file must be gone before mkdir, which fails on a name that is taken.
    if (kind == kPathFile && (!replaceFile || !RemoveFile(path))) return false;
    return !native.empty() && mkdir(native.c_str(), kFolderMode) == 0;
}

}  // namespace Tavrik
