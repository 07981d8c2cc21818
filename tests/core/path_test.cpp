/*
 * Tables of input and expected text pin the path helpers, with paths that need not exist on disk.
 * A slash, a backslash and a drive colon each end a folder part, so the tables mix them. The
 * module-folder test instead compares against the running process and its loaded C library, and so
 * needs Linux's /proc.
 */
#include "core/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/code_page.h"

namespace Tavrik {
namespace {

TEST(Path, WithTrailingSlash)
{
    // Either separator at the end is kept; otherwise '/' is added, even after backslashes. Empty
    // stays empty, as a slash would turn it into the root.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"C:/data/", "C:/data/"}, {"C:\\data\\", "C:\\data\\"}, {"/data", "/data/"}, {"C:\\data", "C:\\data/"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(WithTrailingSlash(path), expected) << path;
}

TEST(Path, NamePartsOfAPath)
{
    struct Case {
        std::string path;
        std::string baseName;
        std::string withoutExtension;
        std::string extension;
    };
    // The extension follows the last dot of the last name: "a/b.c.d" gives "b.c" and "d", while
    // the dot in the folder "ver.2" does not count. A dot that opens the name starts no extension.
    const Case cases[] = {
        {"C:\\cells\\US5NY1CM.000", "US5NY1CM", "C:\\cells\\US5NY1CM", "000"},
        {"/data/cells/US4MD81M.000", "US4MD81M", "/data/cells/US4MD81M", "000"},
        {"a/b.c.d", "b.c", "a/b.c", "d"},
        {"x.y.000", "x.y", "x.y", "000"},
        {"C:x.txt", "x", "C:x", "txt"},
        {".cfg", ".cfg", ".cfg", ""},
        {"/home/u/.tavrik.cfg", ".tavrik", "/home/u/.tavrik", "cfg"},
        {"dir\\", "", "dir\\", ""},
        {"C:\\ver.2\\name", "name", "C:\\ver.2\\name", ""},
        {"Name.ODE", "Name", "Name", "ODE"},
        {"name.", "name", "name", ""},
        {"", "", "", ""},
        {std::string("a.b\0.c", 6), "a", "a", "b"},  // read up to the first zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(PathWithoutExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
    }
}

TEST(Path, DirectoryOfPath)
{
    // The last separator becomes '/', but a root keeps its own: "C:\prog.exe" gives "C:\".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\dir\\prog.exe", u"C:\\dir/"},
        {u"C:\\prog.exe", u"C:\\"},
        {u"prog.exe", u""},
        {u"C:prog.exe", u"C:/"},
        {u"/usr/bin/prog", u"/usr/bin/"},
        {u"/prog", u"/"},
        {u"dir/sub/", u"dir/sub/"},
        {u"", u""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(DirectoryOfPath(path), expected) << WideToUtf8(path, kCodePageUtf8);
}

TEST(Path, ModuleDirectoryOfTheProgramAndOfALoadedLibrary)
{
    const std::string expected = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(GetModuleDirectoryUtf8(""), expected);
    EXPECT_EQ(GetModuleDirectory(u""), FromUtf8(expected));

    // The C library is loaded into every program; its folder is where its file lies.
    const std::string libc = GetModuleDirectoryUtf8("libc.so.6");
    ASSERT_FALSE(libc.empty());
    EXPECT_EQ(libc.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(libc + "libc.so.6"));

    // A module that is not loaded gives an empty text, not the program's folder.
    EXPECT_TRUE(GetModuleDirectoryUtf8("no-such-module.so").empty());
}

TEST(Path, NativePathReadsBackslashesAsSeparators)
{
    EXPECT_EQ(NativePath("data\\cells\\A.000"), "data/cells/A.000");
    EXPECT_EQ(NativePath("/a/b"), "/a/b");
}

}  // namespace
}  // namespace Tavrik
