/*
 * Exercises the path helpers on real files in a scratch folder that each test builds for itself.
 * Outcomes are checked with std::filesystem as well, so that a helper's own answer is not the only
 * evidence. The functions with UTF-16 parameters get their paths through Wide, and their results
 * come back through Relative, which strips the scratch folder. The search tests share one fixture
 * whose tree is built anew for each test.
 */
#include "core/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::u16string Wide(const std::string& text) { return FromUtf8(text); }

// The entries of `out` relative to `dir`, in UTF-8.
std::vector<std::string> Relative(const std::vector<std::u16string>& out, const std::string& dir)
{
    std::vector<std::string> names;
    for (const std::u16string& path : out) {
        const std::string text = WideToUtf8(path, kCodePageUtf8);
        // A path outside `dir` is reported here but does not stop the loop. The substr below would
        // throw for a path shorter than `dir`.
        EXPECT_EQ(text.compare(0, dir.size(), dir), 0) << text;
        names.push_back(text.substr(dir.size()));
    }
    return names;
}

TEST(FileSystem, ExistenceAndKind)
{
    TempFolder scratch;
    const std::string file = scratch.Write("a.txt", "x");
    fs::create_directory(scratch.Path() / "empty");

    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExistsW(Wide(scratch.Dir())));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExistsW(u""));
    EXPECT_FALSE(FileExists(scratch.Dir() + "missing"));

    // Starts as false, so the first call has to write it. The flag does not tell the size of a
    // file: a.txt holds one byte and still gives true. Only for a folder does it depend on the
    // content.
    bool isEmpty = false;
    EXPECT_EQ(GetPathKind(Wide(file), &isEmpty), kPathFile);
    EXPECT_TRUE(isEmpty);
    EXPECT_EQ(GetPathKind(Wide(scratch.Dir() + "empty"), &isEmpty), kPathFolder);
    EXPECT_TRUE(isEmpty);
    EXPECT_EQ(GetPathKind(Wide(scratch.Dir()), &isEmpty), kPathFolder);
    // The scratch folder holds a.txt and the folder "empty", hence not empty.
    EXPECT_FALSE(isEmpty);
    // The flag is optional: a null pointer is accepted, and the next line leaves the argument out.
    EXPECT_EQ(GetPathKind(u"", nullptr), kPathMissing);
    EXPECT_EQ(GetPathKind(Wide(scratch.Dir() + "missing")), kPathMissing);
}

TEST(FileSystem, BackslashesAreSeparators)
{
    TempFolder scratch;
    scratch.Write("sub/a.txt", "x");
    // Where the platform treats a backslash as an ordinary character of a name, this path is found
    // only if the helper converts it. The removal has to convert it too, which the last check
    // confirms by separate path components.
    EXPECT_TRUE(FileExists(scratch.Dir() + "sub\\a.txt"));
    EXPECT_TRUE(RemoveFile(scratch.Dir() + "sub\\a.txt"));
    EXPECT_FALSE(fs::exists(scratch.Path() / "sub" / "a.txt"));
}

TEST(FileSystem, RemoveFileAndTree)
{
    TempFolder scratch;
    const std::string file = scratch.Write("a.txt", "x");
    EXPECT_FALSE(RemoveFile(""));
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(RemoveFile(file));

    scratch.Write("tree/one.txt", "1");
    scratch.Write("tree/sub/two.txt", "2");
    // Gives the tree an empty folder beside the nested files, so the removal meets both.
    fs::create_directories(scratch.Path() / "tree" / "sub" / "empty");
    EXPECT_FALSE(RemoveFile(scratch.Dir() + "tree"));  // a folder is no file
    RemoveTree(Wide(scratch.Dir() + "tree"));
    EXPECT_FALSE(fs::exists(scratch.Path() / "tree"));

    // An empty path and a missing one are quietly accepted; the test goes on after both calls.
    RemoveTree(u"");
    RemoveTree(Wide(scratch.Dir() + "missing"));
    const std::string single = scratch.Write("single.bin", "s");
    // A plain file is also a valid argument and is removed like a tree of one entry.
    RemoveTree(Wide(single));
    EXPECT_FALSE(fs::exists(single));
}

TEST(FileSystem, RemoveTreeRemovesLinksNotTheirTargets)
{
    TempFolder scratch;
    const std::string kept = scratch.Write("outside/keep.txt", "k");
    scratch.Write("tree/a.txt", "a");
    // The link leads out of the tree to a sibling folder. A removal that followed it would delete
    // keep.txt.
    fs::create_directory_symlink(scratch.Path() / "outside", scratch.Path() / "tree" / "link");
    RemoveTree(Wide(scratch.Dir() + "tree"));
    EXPECT_FALSE(fs::exists(scratch.Path() / "tree"));
    EXPECT_TRUE(fs::exists(kept));

    fs::create_directory_symlink(scratch.Path() / "outside", scratch.Path() / "direct");
    RemoveTree(Wide(scratch.Dir() + "direct"));
    // Asks about the link itself, because fs::exists follows links and would also answer false for
    // a link left dangling.
    EXPECT_FALSE(fs::is_symlink(scratch.Path() / "direct"));
    EXPECT_TRUE(fs::exists(kept));
}

// Fixture with a tree of matching and non-matching names at three depths. The folder "elsewhere"
// can be reached both directly and through "link", so a search that walked into links would list
// hidden.000 twice.
class FindFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.Write("b.000", "");
        scratch_.Write("A.000", "");
        scratch_.Write("c.001", "");
        scratch_.Write("noext", "");
        scratch_.Write("d1/x.000", "");
        scratch_.Write("d1/inner/y.000", "");
        scratch_.Write("d2/z.000", "");
        scratch_.Write("elsewhere/hidden.000", "");
        fs::create_directory_symlink(scratch_.Path() / "elsewhere", scratch_.Path() / "link");
        dir_ = scratch_.Dir();
    }

    // Runs a search from an empty result list and returns names relative to dir_, which ends in a
    // separator. With the default maximum of 0 the number of results is not limited.
    std::vector<std::string> Find(const std::u16string& pattern, int kind, bool recursive, int maximum = 0)
    {
        std::vector<std::u16string> out;
        FindFilesW(Wide(scratch_.Path().string()), pattern, out, kind, recursive, maximum);
        return Relative(out, dir_);
    }

    TempFolder scratch_;
    std::string dir_;
};

TEST_F(FindFiles, PatternsAndKinds)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(Find(u"*.000", kListFiles, false), (Names{"A.000", "b.000"}));
    EXPECT_EQ(Find(u"*.00?", kListFiles, false), (Names{"A.000", "b.000", "c.001"}));
    EXPECT_EQ(Find(u"a.000", kListFiles, false), (Names{"A.000"}));  // letters match without regard to case
    // This pattern also matches a name without a dot, such as noext, so it stands for every file.
    EXPECT_EQ(Find(u"*.*", kListFiles, false), (Names{"A.000", "b.000", "c.001", "noext"}));
    // A link to a folder is listed as a folder, although the recursive search does not enter it.
    EXPECT_EQ(Find(u"*", kListFolders, false), (Names{"d1", "d2", "elsewhere", "link"}));
    EXPECT_EQ(Find(u"d*", kListAny, false), (Names{"d1", "d2"}));
    // The entries for the folder itself and its parent are not reported, even when asked for by
    // name. An empty pattern matches nothing.
    EXPECT_TRUE(Find(u"..", kListAny, true).empty());
    EXPECT_TRUE(Find(u".", kListAny, true).empty());
    EXPECT_TRUE(Find(u"", kListAny, true).empty());
    // A kind of 3 lists nothing, even with a pattern that matches every name.
    EXPECT_TRUE(Find(u"*", 3, true).empty());
}

TEST_F(FindFiles, RecursiveIsDepthFirstAndSkipsLinkedFolders)
{
    using Names = std::vector<std::string>;
    // The matches of a folder come before those of its subfolders: d1/x.000 precedes
    // d1/inner/y.000 although "inner" sorts before "x".
    EXPECT_EQ(Find(u"*.000", kListFiles, true),
              (Names{"A.000", "b.000", "d1/x.000", "d1/inner/y.000", "d2/z.000", "elsewhere/hidden.000"}));
}

TEST_F(FindFiles, MaximumCountsEveryEntry)
{
    EXPECT_EQ(Find(u"*.000", kListFiles, true, 1).size(), 1u);
    EXPECT_EQ(Find(u"*.000", kListFiles, true, 3).size(), 3u);

    // The limit applies to the size of the whole list, not to the entries added. With two entries
    // already present and a maximum of 3, there is room for one match.
    std::vector<std::u16string> out = {u"already", u"there"};
    FindFilesW(Wide(dir_), u"*.000", out, kListFiles, true, 3);
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(FindFiles, ListFilesInUtf8)
{
    // The entry placed here must stay in front, since the search appends and does not clear the
    // list.
    std::vector<std::string> out = {"kept"};
    ListFiles(scratch_.Path().string(), "*.000", out, false);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", dir_ + "A.000", dir_ + "b.000"}));
}

TEST(FileSystem, ListFilesFindsTheRealCellAndItsUpdates)
{
    const std::string folder = std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M";
    // Without the shared data the test is skipped, not failed.
    if (!fs::exists(folder)) GTEST_SKIP() << "the NOAA cell is not in the shared data folder";
    std::vector<std::string> out;
    ListFiles(folder, "US4MD81M.*", out, true);
    ASSERT_FALSE(out.empty());
    // Relies on the sorted order of the listing, which puts the .000 file before higher-numbered
    // ones.
    EXPECT_EQ(out.front(), folder + "/US4MD81M.000");
    for (const std::string& path : out) EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

TEST(FileSystem, FindFileUpwards)
{
    TempFolder scratch;
    scratch.Write("tavrik.pslb", "p");
    fs::create_directories(scratch.Path() / "a" / "b");
    std::string out = "unchanged";
    ASSERT_TRUE(FindFileUpwards(scratch.Dir() + "a/b", "tavrik.pslb", out));
    // The result is the starting folder with one "../" for each level climbed, not a shortened
    // path. It ends in a separator, so a file name can be appended directly.
    EXPECT_EQ(out, scratch.Dir() + "a/b/../../");
    ASSERT_TRUE(FindFileUpwards(scratch.Dir(), "tavrik.pslb", out));
    EXPECT_EQ(out, scratch.Dir());

    out = "unchanged";
    // The search looks in the starting folder and at most four levels above it. From 1/2/3/4/5 the
    // file is five levels up and is not found, and `out` keeps its value; from 1/2/3/4 it is four
    // levels up and is found.
    fs::create_directories(scratch.Path() / "1" / "2" / "3" / "4" / "5");
    EXPECT_FALSE(FindFileUpwards(scratch.Dir() + "1/2/3/4/5", "tavrik.pslb", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(FindFileUpwards(scratch.Dir() + "1/2/3/4", "tavrik.pslb", out));
    EXPECT_EQ(out, scratch.Dir() + "1/2/3/4/../../../../");
}

TEST(FileSystem, MakeDirectory)
{
    TempFolder scratch;
    const std::string folder = scratch.Dir() + "data";
    EXPECT_TRUE(MakeDirectory(folder, false));
    EXPECT_TRUE(fs::is_directory(folder));
    scratch.Write("data/inside.txt", "i");
    EXPECT_TRUE(MakeDirectory(folder, true));  // an existing folder is left as it is
    EXPECT_TRUE(fs::exists(folder + "/inside.txt"));

    const std::string file = scratch.Write("file", "f");
    // The second argument decides what happens to a file of that name: false refuses and keeps the
    // file, true replaces it with a folder.
    EXPECT_FALSE(MakeDirectory(file, false));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(MakeDirectory(file, true));
    EXPECT_TRUE(fs::is_directory(file));

    // Missing parent folders are not created; the call fails instead.
    EXPECT_FALSE(MakeDirectory(scratch.Dir() + "no/parents", false));
    EXPECT_FALSE(MakeDirectory("", false));
}

}  // namespace
}  // namespace Tavrik
