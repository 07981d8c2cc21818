// Name parts of paths and the folder of a loaded module.
//
// Both '/' and '\' separate folders when a path is read (names stored by earlier versions use
// '\'); the helpers that add a separator add '/'. A first letter followed by ':' is a drive
// prefix and never part of a folder or file name.
#pragma once

#include <string>

namespace Tavrik {

// The separator that helpers append.
inline constexpr char kPathSeparator = '/';

// True for '/' and '\'.
constexpr bool IsPathSeparator(char16_t c) noexcept { return c == u'/' || c == u'\\'; }

// An empty path stays empty; a path ending in a separator is returned unchanged; otherwise a
// separator is appended.
std::string WithTrailingSlash(const std::string& path);

// The file name without folder and extension: 'a/b.c.d' gives 'b.c'; '.cfg' gives '.cfg'.
std::string PathBaseName(const std::string& path);

// The path with the extension of its file name removed; the folder part stays.
std::string PathWithoutExtension(const std::string& path);

// The text after the last '.' of the file name, without the dot; empty when there is none.
// A '.' that begins the file name does not start an extension. Case is kept.
std::string PathExtension(const std::string& path);

// The folder part of a path, ending in a separator: 'C:\dir\prog.exe' gives 'C:\dir\',
// 'prog.exe' gives an empty text, 'C:prog.exe' gives 'C:/'.
std::u16string DirectoryOfPath(const std::u16string& path);

// The folder, ending in a separator, of the file of a loaded module (a shared object, matched by
// its file name or full path); an empty name means the program's own executable. A module that
// is not loaded gives an empty text.
std::u16string GetModuleDirectory(const std::u16string& moduleName);
std::string GetModuleDirectoryUtf8(const std::string& moduleName);

// The path as the operating system takes it: every '\' read as a separator.
std::string NativePath(const std::string& path);

}  // namespace Tavrik
