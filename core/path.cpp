// Path name parts. The scans read a path as a zero-terminated text, accept both separators and
// skip a drive prefix, so that names stored by earlier versions ("C:\cells\A.000") still split
// into the same parts.
#include "core/path.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "core/code_page.h"

namespace Tavrik {
namespace {

// The longest executable path read from the link of the running process.
constexpr std::size_t kMaxModulePath = 4095;

template <typename Char>
bool HasDrivePrefix(std::basic_string_view<Char> path) noexcept
{
    if (path.size() < 2 || path[1] != Char(':')) return false;
    const Char c = path[0];
    return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

// Where the file name of a path starts and ends (the end excludes the extension and its dot).
struct NameSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    bool hasExtension = false;
};

NameSpan ScanName(std::string_view path) noexcept
{
    NameSpan span;
    span.start = HasDrivePrefix(path) ? 2 : 0;
    for (std::size_t i = span.start; i < path.size(); ++i)
        if (IsPathSeparator(path[i])) span.start = i + 1;
    span.end = path.size();
    // A '.' that begins the name belongs to it: '.cfg' has no extension.
    const std::size_t searchFrom = span.start + 1;
    for (std::size_t i = path.size(); i > searchFrom; --i) {
        if (path[i - 1] == '.') {
            span.end = i - 1;
            span.hasExtension = true;
            break;
        }
    }
    return span;
}

std::string_view UpToZero(const std::string& text) noexcept { return std::string_view(text.c_str()); }

}  // namespace

std::string WithTrailingSlash(const std::string& path)
{
    if (path.empty() || IsPathSeparator(path.back())) return path;
    return path + kPathSeparator;
}

std::string PathBaseName(const std::string& path)
{
    const std::string_view text = UpToZero(path);
    const NameSpan span = ScanName(text);
    return std::string(text.substr(span.start, span.end - span.start));
}

std::string PathWithoutExtension(const std::string& path)
{
    const std::string_view text = UpToZero(path);
    return std::string(text.substr(0, ScanName(text).end));
}

std::string PathExtension(const std::string& path)
{
    const std::string_view text = UpToZero(path);
    const NameSpan span = ScanName(text);
    return span.hasExtension ? std::string(text.substr(span.end + 1)) : std::string();
}

std::u16string DirectoryOfPath(const std::u16string& path)
{
    const std::u16string_view text(path.c_str());
    if (text.empty()) return {};
    std::size_t k = HasDrivePrefix(text) ? 2 : 0;
    // The root separator belongs to the folder.
    if (k < text.size() && IsPathSeparator(text[k])) ++k;
    for (std::size_t i = k; i < text.size(); ++i)
        if (IsPathSeparator(text[i])) k = i;
    std::u16string folder(text.substr(0, k));
    if (k > 0 && !IsPathSeparator(folder.back())) folder.push_back(static_cast<char16_t>(kPathSeparator));
    return folder;
}

namespace {

std::string ExecutablePath()
{
    std::string path(kMaxModulePath, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

// The file of a loaded shared object whose full path or file name is `name`.
std::string LoadedModulePath(const std::string& name)
{
    struct Search {
        const std::string* name;
        std::string found;
    } search{&name, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
            const std::string_view path(info->dlpi_name);
            const std::size_t slash = path.find_last_of('/');
            const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
            if (path != *s->name && file != *s->name) return 0;
            s->found = std::string(path);
            return 1;
        },
        &search);
    return search.found;
}

}  // namespace

std::u16string GetModuleDirectory(const std::u16string& moduleName)
{
    return FromUtf8(GetModuleDirectoryUtf8(WideToUtf8(moduleName, kCodePageUtf8)));
}

std::string GetModuleDirectoryUtf8(const std::string& moduleName)
{
    const std::string file = moduleName.empty() ? ExecutablePath() : LoadedModulePath(NativePath(moduleName));
    if (file.empty()) return {};
    return WideToUtf8(DirectoryOfPath(FromUtf8(file)), kCodePageUtf8);
}

std::string NativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

}  // namespace Tavrik
