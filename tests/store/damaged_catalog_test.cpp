// A cells.cat that does not load: it is never saved over, it is set aside under a name that says
// so, and the catalogue is rebuilt from what it still holds and from the charts of the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/path.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/workspace_link.h"
#include "tests/store/chart_test_support.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using test::CatalogImage;
using test::TempFolder;
using test::WriteTestCell;

using test::FileBytes;

class DamagedCatalog : public testing::Test {
protected:
    void SetUp() override
    {
        library_.SetFolder(folder_.Path().string());
        WriteTestCell(Path("A.oec"));
        MakeSource("Channel", {0, 0, 50000, 50000});
        MakeSource("Harbour", {100000, 100000, 150000, 150000});
        ASSERT_NE(library_.AddOecCell("A"), nullptr);
        ASSERT_NE(library_.AddOdeSource("Channel", 6, 1000), nullptr);
        ASSERT_NE(library_.AddOdeSource("Harbour", 6, 1000), nullptr);
        library_.FindEntry("Channel")->scaleMin = 5000;
        library_.FindEntry("Channel")->hidden = 1;
        ASSERT_TRUE(library_.SaveCatalog());
        // One byte cut off the end: the last entry (Harbour, in name order) no longer reads.
        std::filesystem::resize_file(Path("cells.cat"), std::filesystem::file_size(Path("cells.cat")) - 1);
        damaged_ = FileBytes(Path("cells.cat"));
    }
    void TearDown() override
    {
        library_.onCatalogRecovered = nullptr;
        library_.SetFolder(GetModuleDirectoryUtf8("") + "data");
    }

    std::string Path(const std::string& file) const { return (folder_.Path() / file).string(); }

    void MakeSource(const std::string& name, const IntRect& extent) const
    {
        DataSource source;
        ASSERT_TRUE(source.Create(Path(name + ".ode")));
        ASSERT_TRUE(source.SetMetaExtent(extent));
    }

    TempFolder folder_;
    ChartLibrary& library_ = GetChartLibrary();
    std::vector<std::uint8_t> damaged_;
};

TEST_F(DamagedCatalog, IsNeverSavedOver)
{
    EXPECT_FALSE(library_.LoadCatalog());
    EXPECT_TRUE(library_.CatalogDamaged());
    MakeSource("Imported", {0, 0, 10, 10});
    ASSERT_NE(library_.AddOdeSource("Imported", 6, 1000), nullptr);
    EXPECT_FALSE(library_.SaveCatalog()) << "a save would replace three entries with one";
    EXPECT_EQ(FileBytes(Path("cells.cat")), damaged_);
}

TEST_F(DamagedCatalog, IsSetAsideAndRebuiltFromTheFolderWhenReloaded)
{
    std::vector<CatalogRecovery> told;
    library_.onCatalogRecovered = [&](const CatalogRecovery& recovery) { told.push_back(recovery); };
    ASSERT_TRUE(ReloadChartCatalog());

    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].rebuilt);
    EXPECT_EQ(told[0].keptAs, "cells.cat.damaged");
    EXPECT_EQ(told[0].salvaged, 2);
    EXPECT_EQ(told[0].added, 1);
    EXPECT_NE(told[0].message.find("cells.cat.damaged"), std::string::npos) << told[0].message;
    EXPECT_EQ(FileBytes(Path("cells.cat.damaged")), damaged_);

    ASSERT_EQ(library_.Entries().size(), 3u);
    const CellEntry* channel = library_.FindEntry("Channel");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->scaleMin, 5000) << "what the damaged file still says is kept";
    EXPECT_EQ(channel->hidden, 1);
    const CellEntry* harbour = library_.FindEntry("Harbour");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->band, 6);
    EXPECT_DOUBLE_EQ(harbour->extent[0], 1000.0);

    // The next change (an import adding a source) saves every entry, not just the new one.
    MakeSource("Imported", {0, 0, 10, 10});
    ASSERT_NE(library_.AddOdeSource("Imported", 6, 1000), nullptr);
    ASSERT_TRUE(library_.SaveCatalog());
    library_.Reset();
    ASSERT_TRUE(library_.LoadCatalog());
    EXPECT_EQ(library_.Entries().size(), 4u);
}

TEST_F(DamagedCatalog, AnEarlierDamagedCopyIsKeptToo)
{
    std::ofstream(Path("cells.cat.damaged")) << "older";
    library_.onCatalogRecovered = [](const CatalogRecovery& recovery) {
        EXPECT_EQ(recovery.keptAs, "cells.cat.damaged.2");
    };
    ASSERT_TRUE(ReloadChartCatalog());
    EXPECT_EQ(FileBytes(Path("cells.cat.damaged.2")), damaged_);
    EXPECT_EQ(FileBytes(Path("cells.cat.damaged")).size(), 5u);

    // A header that does not read at all: the first cell decides the projection.
    std::ofstream(Path("cells.cat"), std::ios::trunc) << "XYZ";
    library_.onCatalogRecovered = nullptr;
    ASSERT_TRUE(ReloadChartCatalog());
    EXPECT_EQ(library_.Entries().size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(Path("cells.cat.damaged.3")));
}

// A damaged catalogue met again (a workspace's damaged copy fetched at every start, as an earlier
// version did) is kept once: its bytes already kept under one of the names, it takes that copy's
// place, also when all hundred names are taken, where a new copy could not be kept and the
// catalogue would never be rebuilt. A copy of the same length that differs is no match.
TEST_F(DamagedCatalog, IsKeptOnceWhenMetAgainAlsoPastTheLastName)
{
    const auto write = [this](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    std::vector<std::uint8_t> almost = damaged_;
    almost.back() ^= 0x01;
    for (int copy = 1; copy <= 100; ++copy) {
        const std::string name = "cells.cat.damaged" + (copy == 1 ? std::string() : "." + std::to_string(copy));
        if (copy == 56) {
            write(name, almost);
        } else if (copy == 57) {
            write(name, damaged_);
        } else {
            std::ofstream(Path(name)) << "an older copy " << copy;
        }
    }
    std::vector<CatalogRecovery> told;
    library_.onCatalogRecovered = [&](const CatalogRecovery& recovery) { told.push_back(recovery); };
    ASSERT_TRUE(ReloadChartCatalog());

    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].keptAs, "cells.cat.damaged.57");
    EXPECT_EQ(library_.Entries().size(), 3u);
    EXPECT_EQ(FileBytes(Path("cells.cat.damaged.57")), damaged_);
    EXPECT_EQ(FileBytes(Path("cells.cat.damaged.56")), almost);
    EXPECT_FALSE(std::filesystem::exists(Path("cells.cat.damaged.101")));
    ASSERT_TRUE(library_.LoadCatalog()) << "saved";
}

// Names that would make a path outside the data folder, or another file than the one named, are
// damage: such a catalogue does not load, and its rebuilding keeps every other entry and none of
// these.
TEST_F(DamagedCatalog, NamesThatLeaveTheDataFolderAreNeverCatalogued)
{
    std::vector<CellEntry> good;
    for (const auto& [name, entry] : library_.Entries()) good.push_back(*entry);
    const std::string hostile[] = {"../../../escape", "/etc/passwd", "a/b/c", std::string("US4MD81M\0.txt", 13),
                                   "..\\escape", ".", "..", ".hidden", ""};
    for (const std::string& name : hostile) {
        std::vector<CellEntry> entries = good;
        entries.insert(entries.begin() + 1, test::MakeEntry(name, 3, 50000, 0, 0, 10, 10));
        const std::vector<std::uint8_t> image = CatalogImage(entries);
        std::ofstream(Path("cells.cat"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        EXPECT_FALSE(library_.LoadCatalog()) << name;
        ASSERT_TRUE(ReloadChartCatalog()) << name;
        EXPECT_EQ(library_.Entries().size(), good.size()) << name;
        for (const CellEntry& entry : good) EXPECT_TRUE(library_.HasCell(entry.name)) << name;
        EXPECT_EQ(library_.FindEntry("Channel")->scaleMin, 5000) << name << ": entries after it are salvaged";
    }
}

}  // namespace
}  // namespace Tavrik
