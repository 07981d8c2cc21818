// The chart catalogue: adding cells and sources, cells.cat written and read back, every damaged
// catalogue leaving an empty library, the projection rules, file classification and the reactions
// to files the workspace replaced, and atomic replacement under a killed writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/path.h"
#include "store/chart_library.h"
#include "store/data_file.h"
#include "store/data_source.h"
#include "store/oec_cell_store.h"
#include "store/workspace_link.h"
#include "tests/store/chart_test_support.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using test::CatalogImage;
using test::MakeEntry;
using test::TempFolder;
using test::TestCellSpec;
using test::WriteTestCell;

using test::FileBytes;

// Fixture that gives each test a library of its own over a fresh temporary folder. Tests put files
// there through Path() and name cells to library_ without folder or extension, so "B" stands for
// the file "B.oec".
class ChartCatalogTest : public testing::Test {
protected:
    void SetUp() override { library_.SetFolder(folder_.Path().string()); }

    std::string Path(const std::string& file) const { return (folder_.Path() / file).string(); }

    // Members are destroyed in reverse order, so the library goes before the folder object its
    // paths point into. Keep the folder declared first.
    TempFolder folder_;
    ChartLibrary library_;
};

// Takes two cells and one source through add, save, load and save again, then compares bytes.
// Equal bytes show that no field is lost or altered on the way, including those changed after the
// add.
TEST_F(ChartCatalogTest, CellsAndSourcesAreCataloguedSavedAndLoadedBackByteIdentically)
{
    TestCellSpec spec;
    spec.band = 5;
    spec.scale = 12000;
    // These fractions are exact in binary, so the extents can be compared with == further down.
    spec.extent[0] = -100.5;
    spec.extent[3] = 2500.25;
    WriteTestCell(Path("B.oec"), spec);
    WriteTestCell(Path("A.oec"));
    {
        // The inner block destroys the DataSource before AddOdeSource is given the same file by
        // name.
        DataSource source;
        ASSERT_TRUE(source.Create(Path("Aux.ode")));
        ASSERT_TRUE(source.SetMetaExtent({-50000, 100, 250050, 300000}));
    }
    const CellEntry* b = library_.AddOecCell("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->band, 5);
    EXPECT_EQ(b->scale, 12000);
    EXPECT_EQ(b->extent[0], -100.5);
    EXPECT_EQ(b->extent[3], 2500.25);
    EXPECT_EQ(b->drawOrder, -1);
    EXPECT_EQ(b->overlay, 0);
    EXPECT_EQ(library_.AddOecCell("B"), nullptr);  // already catalogued
    EXPECT_EQ(library_.AddOecCell("Missing"), nullptr);
    ASSERT_NE(library_.AddOecCell("A"), nullptr);
    const CellEntry* aux = library_.AddOdeSource("Aux", 3, 22000);
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->kind, kCellKindOde);
    EXPECT_EQ(aux->overlay, 1);
    // The source's own extent is in hundredths of the catalogue's unit: -50000 becomes -500.0 and
    // 250050 becomes 2500.5.
    EXPECT_EQ(aux->extent[0], -500.0);
    EXPECT_EQ(aux->extent[2], 2500.5);
    // FindEntry hands out the stored entry itself, so these edits reach the file with the next
    // SaveCatalog without a separate update call.
    library_.FindEntry("A")->scaleMin = 90000;
    library_.FindEntry("A")->hidden = 1;

    ASSERT_TRUE(library_.SaveCatalog());
    const auto saved = FileBytes(Path("cells.cat"));
    // 12 bytes are the fixed part ahead of the first entry; asserting more than that also keeps
    // the three-byte read below within range.
    ASSERT_GT(saved.size(), 12u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 3), "CAT");
    ASSERT_TRUE(library_.LoadCatalog());
    ASSERT_EQ(library_.Entries().size(), 3u);
    EXPECT_EQ(library_.FindEntry("A")->scaleMin, 90000);
    EXPECT_EQ(library_.FindEntry("A")->hidden, 1);
    ASSERT_TRUE(library_.SaveCatalog());
    EXPECT_EQ(FileBytes(Path("cells.cat")), saved);
    // Entries are written in name order whatever order they came in.
    ChartLibrary other;
    std::vector<CellEntry> reversed;
    // Copies the entries in descending name order. The loader accepts them that way, and the bytes
    // it then produces must still match the saved file.
    for (auto it = library_.Entries().rbegin(); it != library_.Entries().rend(); ++it) reversed.push_back(*it->second);
    ASSERT_TRUE(other.LoadCatalogBytes(CatalogImage(reversed)));
    EXPECT_EQ(other.CatalogBytes(), saved);

    EXPECT_TRUE(library_.RemoveCell("B"));
    EXPECT_FALSE(library_.RemoveCell("B"));
    EXPECT_FALSE(library_.HasCell("B"));
}

// The longest name is what remains of a 256-byte entry after its 54 fixed bytes, that is 202
// bytes.
TEST_F(ChartCatalogTest, NamesTooLongForAnEntryAreRefusedWhenAdded)
{
    const std::string longest(kCellNameMaxBytes, 'n');
    const std::string tooLong(kCellNameMaxBytes + 1, 'n');
    WriteTestCell(Path(longest + ".oec"));
    // The file for the longer name exists as well, so its refusal comes from the name's length and
    // not from a missing cell.
    WriteTestCell(Path(tooLong + ".oec"));
    EXPECT_EQ(library_.AddOecCell(tooLong), nullptr);
    ASSERT_NE(library_.AddOecCell(longest), nullptr);
    ASSERT_TRUE(library_.SaveCatalog());
    ASSERT_TRUE(library_.LoadCatalog());  // a 256-byte entry reads back
    EXPECT_TRUE(library_.HasCell(longest));
}

// Runs damaged images through LoadCatalogBytes, each one right after a successful load. A failed
// load must not keep the previous contents or the entries read before the damage was met.
TEST_F(ChartCatalogTest, EveryDamagedCatalogueLeavesAnEmptyLibraryOnTheEllipsoid)
{
    const CellEntry a = MakeEntry("A", 4, 50000, 0, 0, 10, 10);
    const CellEntry b = MakeEntry("B", 5, 20000, 0, 0, 5, 5);
    // Two entries let a cut fall after a good one. The second takes 4 length bytes, 54 fixed bytes
    // and a 1-byte name, 59 in all; dropping exactly those leaves a count of 2 with the data
    // ending where the second length should start.
    const auto good = CatalogImage({a, b}, 1);
    // Overwrites the first entry's length, four little-endian bytes at offset 12, right after the
    // count at 8 to 11. Accepted lengths end at 256, so 257 is the first one too long.
    auto withLength = [&](std::int32_t length) {
        auto bytes = CatalogImage({a}, 1);
        std::vector<std::uint8_t> lengthBytes;
        AppendLE(lengthBytes, length);
        std::copy(lengthBytes.begin(), lengthBytes.end(), bytes.begin() + 12);
        return bytes;
    };
    // Overwrites the 16-bit name length, which sits 36 bytes into the entry that starts at offset
    // 16. The entry is 55 bytes long with its 1-byte name, so a name length of 2 reaches one byte
    // past its end.
    auto nameLength = [&](std::uint16_t length) {
        auto bytes = CatalogImage({a}, 1);
        bytes[16 + 36] = static_cast<std::uint8_t>(length);
        bytes[16 + 37] = static_cast<std::uint8_t>(length >> 8);
        return bytes;
    };
    auto hugeCount = CatalogImage({a}, 1);
    hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xFF;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"short header", {'C', 'A', 'T', 1, 0}},
        {"wrong magic", {'C', 'A', 'X', 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short count", {'C', 'A', 'T', 1, 0, 0, 0, 0, 1, 0}},
        {"cut inside an entry", std::vector<std::uint8_t>(good.begin(), good.end() - 3)},
        {"cut where a length is due", std::vector<std::uint8_t>(good.begin(), good.end() - static_cast<std::ptrdiff_t>(58 + b.name.size()))},
        {"duplicate name", CatalogImage({a, a}, 1)},
        {"entry length 0", withLength(0)},
        {"entry length 257", withLength(257)},
        {"negative entry length", withLength(-4)},
        {"name longer than its entry", nameLength(2)},
        {"count beyond the bytes", hugeCount},
    };
    for (const auto& c : cases) {
        // Starts each case with entries present and the flag at 1; without this the checks for an
        // empty library and the ellipsoid would pass even if the failed load reset nothing.
        ASSERT_TRUE(library_.LoadCatalogBytes(good)) << c.what;
        ASSERT_EQ(library_.ProjectionFlag(), 1);
        EXPECT_FALSE(library_.LoadCatalogBytes(c.bytes)) << c.what;
        EXPECT_TRUE(library_.Entries().empty()) << c.what;
        EXPECT_EQ(library_.ProjectionFlag(), kProjectionEllipsoid) << c.what;
        EXPECT_EQ(library_.Projection().e2, MercatorProjection::kWgs84E2) << c.what;
        std::vector<const CellEntry*> chosen;
        library_.QueryCells(ViewTransform{}, 0.25f, {-1e9, -1e9, 1e9, 1e9}, chosen);
        EXPECT_TRUE(chosen.empty()) << c.what << ": the index still holds entries";
    }
    EXPECT_FALSE(library_.LoadCatalog());  // no file
    EXPECT_TRUE(library_.Entries().empty());
}

TEST_F(ChartCatalogTest, EdgeCatalogues)
{
    // Count 0: empty and valid, with its projection set.
    ASSERT_TRUE(library_.LoadCatalogBytes(CatalogImage({}, 1)));
    EXPECT_TRUE(library_.Entries().empty());
    EXPECT_EQ(library_.ProjectionFlag(), 1);
    EXPECT_EQ(library_.Projection().e, 0.0);
    EXPECT_EQ(library_.GetGeodesy().f, 0.0);
    // The version is not checked.
    EXPECT_TRUE(library_.LoadCatalogBytes(CatalogImage({MakeEntry("A", 4, 1, 0, 0, 1, 1)}, 0, 0)));
    // An entry of 256 bytes (a 202-byte name) is accepted; extra bytes after the fields are read past.
    EXPECT_TRUE(library_.LoadCatalogBytes(CatalogImage({MakeEntry(std::string(202, 'x'), 4, 1, 0, 0, 1, 1)})));
    auto padded = CatalogImage({MakeEntry("A", 4, 1, 0, 0, 1, 1)});
    // Raises the entry's length from 55 to 58 to cover the three zero bytes appended next. The sum
    // stays below 256, so changing the lowest length byte is enough.
    padded[12] += 3;
    padded.insert(padded.end(), 3, 0);
    EXPECT_TRUE(library_.LoadCatalogBytes(padded));
}

TEST_F(ChartCatalogTest, TheProjectionIsChosenWhileTheCatalogueIsEmptyAndCellsMustMatchIt)
{
    TestCellSpec sphere;
    sphere.projection = kOecProjectionSphere;
    WriteTestCell(Path("S.oec"), sphere);
    WriteTestCell(Path("E.oec"));
    EXPECT_EQ(library_.AddOecCell("S"), nullptr);  // a sphere cell in an ellipsoid collection
    // Still allowed here, because the refused add left the catalogue empty.
    library_.SetSpherical(1);
    EXPECT_EQ(library_.Projection().e, 0.0);
    EXPECT_EQ(library_.AddOecCell("E"), nullptr);
    ASSERT_NE(library_.AddOecCell("S"), nullptr);
    library_.SetSpherical(0);  // ignored: the catalogue has an entry
    EXPECT_EQ(library_.ProjectionFlag(), 1);
    EXPECT_EQ(library_.Projection().e, 0.0);
    // Reset drops the entry and also returns the projection and the geodesy to the ellipsoid, so
    // the sphere does not carry over to the next catalogue.
    library_.Reset();
    EXPECT_EQ(library_.ProjectionFlag(), 0);
    EXPECT_EQ(library_.Projection().e, MercatorProjection::kWgs84E);
    EXPECT_EQ(library_.GetGeodesy().f, Geodesy::kWgs84F);
}

// Matching is case-sensitive and looks at the end of the name, so "x.oec.tmp" is no cell. Folders
// are stripped from the base name, and a bare ".oec" is refused because nothing is left for one.
TEST(ChartFileKind, ClassifiesByExactName)
{
    const struct {
        const char* file;
        int kind;
        const char* base;
    } cases[] = {
        {"cells.cat", kChartFileCatalog, ""}, {"CELLS.CAT", kChartFileOther, ""},
        {"global.smc", kChartFileScales, ""}, {"global.ftb", kChartFileHidden, ""},
        {"A1.oec", kChartFileCell, "A1"},     {"A1.OEC", kChartFileOther, ""},
        {"dir/Aux.ode", kChartFileSource, "Aux"}, {"x.oec.tmp", kChartFileOther, ""},
        {".oec", kChartFileOther, ""},
    };
    for (const auto& c : cases) {
        // A non-empty start value shows that the base is cleared for kinds that have none, not
        // merely left alone.
        std::string base = "stale";
        EXPECT_EQ(ClassifyChartFile(c.file, base), c.kind) << c.file;
        EXPECT_EQ(base, c.base) << c.file;
    }
}

// Follows the answers of NotifyChartFileChanged through the library's states: no cell store, a
// store with "A" open, and after a catalogue reset. The order matters, since each call depends on
// what the earlier ones opened or closed.
TEST(ChartFileChange, TheLibraryReactsToReplacedFiles)
{
    TempFolder folder;
    // The notifications take no library argument and act on this shared one, so the test has to
    // work on it and put it back at the end.
    ChartLibrary& library = GetChartLibrary();
    library.SetFolder(folder.Path().string());
    WriteTestCell((folder.Path() / "A.oec").string());
    ASSERT_NE(library.AddOecCell("A"), nullptr);
    EXPECT_FALSE(NotifyChartFileChanged(kChartFileCell, "A"));  // no cache yet
    EXPECT_FALSE(NotifyChartFileChanged(kChartFileScales, ""));
    ASSERT_NE(library.CellStore().GetCell("A"), nullptr);
    EXPECT_FALSE(NotifyChartFileChanged(kChartFileCell, "B"));
    EXPECT_TRUE(NotifyChartFileChanged(kChartFileCell, "A"));
    EXPECT_FALSE(library.CellStore().IsOpen("A"));
    // The same call returned false before the cell store existed. It now returns true although "A"
    // has just been closed, so the store's existence counts here, not an open cell.
    EXPECT_TRUE(NotifyChartFileChanged(kChartFileScales, ""));
    EXPECT_TRUE(NotifyChartFileChanged(kChartFileHidden, ""));
    EXPECT_FALSE(NotifyChartFileChanged(kChartFileSource, "Aux"));
    EXPECT_FALSE(NotifyChartFileChanged(kChartFileOther, "A"));

    int resets = 0;
    library.onCatalogReset = [&] { ++resets; };
    ASSERT_NE(library.CellStore().GetCell("A"), nullptr);
    EXPECT_TRUE(NotifyChartFileChanged(kChartFileCatalog, ""));
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(library.Entries().empty());
    // Looks for the store without creating one, which calling CellStore() would do.
    EXPECT_EQ(library.CellStoreIfCreated(), nullptr);
    EXPECT_FALSE(NotifyChartFileChanged(kChartFileCatalog, ""));  // nothing was open

    // The workspace's reload and drop.
    int loads = 0;
    library.onCatalogLoaded = [&] { ++loads; };
    // The folder has no cells.cat yet, as nothing has been saved, so the reload fails and the load
    // callback stays silent.
    EXPECT_FALSE(ReloadChartCatalog());
    ASSERT_NE(library.AddOecCell("A"), nullptr);
    ASSERT_TRUE(library.SaveCatalog());
    library.Reset();
    EXPECT_TRUE(ReloadChartCatalog());
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(library.HasCell("A"));
    DropChartCatalog();
    // The count runs on from the 1 checked earlier: the calls since then fired the callback twice
    // more. Adding a reset or reload in between can change this number.
    EXPECT_EQ(resets, 3);
    EXPECT_TRUE(library.Entries().empty());
    // Both callbacks hold references to local counters, while the shared library outlives this
    // test; left in place, they would later write to dead variables.
    library.onCatalogLoaded = nullptr;
    library.onCatalogReset = nullptr;
    library.SetFolder(GetModuleDirectoryUtf8("") + "data");
}

// The result is the mark's previous state: false for the call that sets it, true once it is
// already set. An unattached view gives false and stays unmarked.
TEST(ChartDirtyMark, OnlyAttachedViewsAreMarked)
{
    std::atomic<bool> attached{false};
    std::atomic<bool> dirty{false};
    EXPECT_FALSE(MarkChartDirty(attached, dirty));
    EXPECT_FALSE(dirty.load());
    attached = true;
    EXPECT_FALSE(MarkChartDirty(attached, dirty));
    EXPECT_TRUE(dirty.load());
    EXPECT_TRUE(MarkChartDirty(attached, dirty));
}

// A writer killed at any moment leaves either the old file or the new one, never a mix. Every
// file of the collection is written through the same replacement, here with a large catalogue.
TEST(DataFileReplace, AKilledWriterLeavesThePreviousFileIntact)
{
    TempFolder folder;
    const std::string path = (folder.Path() / "cells.cat").string();
    ChartLibrary before;
    before.SetFolder(folder.Path().string());
    ASSERT_TRUE(before.LoadCatalogBytes(CatalogImage({MakeEntry("OLD", 3, 90000, 0, 0, 10, 10)})));
    ASSERT_TRUE(before.SaveCatalog());
    const auto oldBytes = FileBytes(path);
    std::vector<CellEntry> many;
    // About 1.3 MB of catalogue, at 58 bytes plus the name for each entry, so that a write lasts
    // long enough for a kill to land inside it.
    for (int i = 0; i < 20000; ++i) many.push_back(MakeEntry("CELL" + std::to_string(i), 4, 50000, i, i, i + 10, i + 10));
    const auto newBytes = CatalogImage(many);

    // The temporary files that killed writers left behind show that kills landed mid-write.
    const auto interruptedWrites = [&] {
        int count = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder.Path()))
            if (file.path().filename().string().rfind(std::string(kReplacementPrefix) + "cells.cat.", 0) == 0) ++count;
        return count;
    };
    // Kill the writer at growing delays after it has started rewriting the file in a loop; on a
    // busy machine a round of kills may all land between writes, so rounds repeat (bounded) until
    // at least one landed mid-write.
    const int delaysUs[] = {0, 200, 500, 1000, 2000, 5000, 20000};
    // The first seven attempts always run, one for each delay. Further ones run only while no
    // leftover has been found, up to ten rounds; attempt 9, for example, uses delay 9 % 7 = 2,
    // which is 500 us.
    for (int attempt = 0; attempt < 70 && (attempt < 7 || interruptedWrites() == 0); ++attempt) {
        const int delayUs = delaysUs[attempt % 7];
        // Puts the old catalogue back, since the previous child may have finished a replacement.
        // Each attempt then starts from the known old bytes.
        ASSERT_TRUE(before.SaveCatalog());
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child reports through the pipe and then rewrites the file until it is killed. It
        // leaves with _exit on failure so that the test runner's exit handlers do not run a second
        // time in the copy.
        if (child == 0) {
            const char go = 1;
            if (write(started[1], &go, 1) != 1) _exit(1);
            for (;;) ReplaceDataFile(path, newBytes);
        }
        char go = 0;
        // Blocks until the child is running, so the delay counts from its first write and not from
        // the fork.
        ASSERT_EQ(read(started[0], &go, 1), 1);
        close(started[0]);
        close(started[1]);
        usleep(static_cast<useconds_t>(delayUs));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing can change the file while it is
        // read, and leaves no zombie process behind.
        waitpid(child, &status, 0);
        const auto bytes = FileBytes(path);
        EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << "a torn file after " << delayUs << " us";
        // A new library has nothing in memory, so its load depends on the file alone.
        ChartLibrary check;
        check.SetFolder(folder.Path().string());
        EXPECT_TRUE(check.LoadCatalog());
    }
    // Without one interrupted write the loop would have seen only finished replacements and proved
    // nothing about a kill.
    EXPECT_GE(interruptedWrites(), 1);
}

}  // namespace
}  // namespace Tavrik
