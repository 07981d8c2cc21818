// The shapefile import on damaged copies of a real shapefile, on hostile dataset names and on an
// import killed part-way: each is refused with a message that says why, or recovers, and never
// leaves a store behind that passes for the whole file.
#include "auxdata/ansi_text.h"
#include "auxdata/dataset_name.h"
#include "auxdata/shape_import.h"
#include "cloud/interrupted_import.h"
#include "core/file_system.h"
#include "store/sqlite_base.h"
#include "tests/auxdata/import_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace Tavrik {
namespace {

namespace fs = std::filesystem;

const std::string kWorldBorders = std::string(TAVRIK_SHARED_DATA) + "/shp/tm_world_borders/TM_WORLD_BORDERS_SIMPL-0.2";

class DamagedShapefile : public test::ImportFixture {
protected:
    void SetUp() override {
        test::ImportFixture::SetUp();
        if (!FileExists(kWorldBorders + ".shp")) GTEST_SKIP() << "shared shapefile missing: " << kWorldBorders;
        for (const char* extension : {".shp", ".shx", ".dbf"})
            fs::copy_file(kWorldBorders + extension, SourcePath(std::string("world") + extension));
        shp_ = SourcePath("world.shp");
    }

    bool Import(const std::string& dataset, bool geometryOnly = false) {
        return CExchanger().ImportShapefile(shp_, dataset, test::kLonLatWgs84, false, geometryOnly, message_);
    }

    // Overwrites bytes of one of the copied files at an offset.
    void Patch(const std::string& extension, std::streamoff offset, const std::string& bytes) const {
        std::fstream file(SourcePath("world" + extension), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offset);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string BaseSetTable() const { return ReadAll(SourcePath("world.dbf")); }
    void RestoreTable(const std::string& bytes) const {
        std::ofstream(SourcePath("world.dbf"), std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void Cut(const std::string& extension, std::uintmax_t size) const {
        fs::resize_file(SourcePath("world" + extension), size);
    }

    // Nothing in the data folder: no dataset, no unfinished store.
    bool DataFolderIsEmpty() const { return fs::is_empty(folder_.File("data")); }

    // A child imports the shapefile as "killed" and is killed as soon as `moment` holds; false
    // when the import ended first.
    bool KillImportWhen(const std::function<bool()>& moment) const {
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            std::string message;
            CExchanger().ImportShapefile(shp_, "killed", test::kLonLatWgs84, false, false, message);
            _exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (!moment() && std::chrono::steady_clock::now() < deadline)
            if (waitpid(child, &status, WNOHANG) == child) return false;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return WIFSIGNALED(status);
    }

    std::string shp_;
    std::string message_;
};

TEST_F(DamagedShapefile, ARecordCutShortRefusesTheWholeFile) {
    Cut(".shp", fs::file_size(shp_) / 2);
    EXPECT_FALSE(Import("cut"));
    EXPECT_EQ(message_.rfind(AnsiText("Shape file已损坏，第"), 0), 0u) << message_;
    EXPECT_NE(message_.find(AnsiText(shp_)), std::string::npos) << message_;
    EXPECT_TRUE(DataFolderIsEmpty());
}

TEST_F(DamagedShapefile, ATableShorterThanTheShapesIsRefused) {
    // 200 records where the shapes are 246: the header says so and the file ends there.
    const std::uint32_t records = 200;
    Patch(".dbf", 4, std::string(reinterpret_cast<const char*>(&records), 4));
    std::ifstream header(SourcePath("world.dbf"), std::ios::binary);
    unsigned char sizes[4] = {};
    header.seekg(8);
    header.read(reinterpret_cast<char*>(sizes), 4);
    const std::uintmax_t headerBytes = sizes[0] | sizes[1] << 8;
    const std::uintmax_t recordBytes = sizes[2] | sizes[3] << 8;
    Cut(".dbf", headerBytes + records * recordBytes);

    EXPECT_FALSE(Import("short"));
    EXPECT_EQ(message_, AnsiText("属性表只有200条记录，少于图形数:" + SourcePath("world.dbf")));
    EXPECT_TRUE(DataFolderIsEmpty());
    EXPECT_TRUE(Import("shapes", true)) << "the geometry alone does not need the table: " << message_;
}

TEST_F(DamagedShapefile, ARecordLengthPastTheFileIsRefused) {
    Patch(".dbf", 10, "\xFF\xFF");
    EXPECT_FALSE(Import("wide"));
    EXPECT_EQ(message_, AnsiText("属性表已损坏，记录不完整:" + SourcePath("world.dbf")));
    EXPECT_TRUE(DataFolderIsEmpty());
}

TEST_F(DamagedShapefile, ATableWhoseHeaderCannotBeReadIsRefusedNotLeftOut) {
    // A header length running past the file, and records of no length: shapelib opens neither,
    // and the attributes would be dropped as if there were no table.
    const struct {
        const char* name;
        std::streamoff offset;
        std::string bytes;
    } cases[] = {
        {"header past the file", 8, "\xFF\xFF"},
        {"record length 0", 10, std::string(2, '\0')},
    };
    const std::string good = BaseSetTable();
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.name);
        RestoreTable(good);
        Patch(".dbf", damage.offset, damage.bytes);
        EXPECT_FALSE(Import("table"));
        EXPECT_EQ(message_, AnsiText("属性表已损坏，无法读取:" + SourcePath("world.dbf")));
        EXPECT_TRUE(DataFolderIsEmpty());
        EXPECT_TRUE(Import("shapes", true)) << "the geometry alone does not need the table: " << message_;
        RemoveFile(StorePath("shapes"));
    }
}

TEST_F(DamagedShapefile, AMissingTableImportsTheShapesAndSaysSo) {
    EXPECT_TRUE(HasAttributeTable(shp_));
    fs::rename(SourcePath("world.dbf"), SourcePath("world.DBF"));
    EXPECT_TRUE(HasAttributeTable(shp_)) << "shapelib finds the upper-case extension too";
    fs::remove(SourcePath("world.DBF"));
    EXPECT_FALSE(HasAttributeTable(shp_));
    ShapeImportReport report;
    EXPECT_TRUE(CExchanger().ImportShapefile(shp_, "bare", test::kLonLatWgs84, false, false, message_, &report));
    EXPECT_TRUE(report.tableMissing);
    EXPECT_EQ(report.rows, 246);
    EXPECT_EQ(report.damage, ShapeFileDamage::kNone);
}

TEST_F(DamagedShapefile, DatasetNamesThatLeaveTheDataFolderAreRefused) {
    const std::string names[] = {"../escaped", "", "a/b", "a\\b", "..", ".", ".hidden", "tab\tname",
                                 std::string("nul\0x", 5)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsValidDatasetName(name));
        EXPECT_FALSE(Import(name));
        EXPECT_EQ(message_.rfind(AnsiText("数据集名称无效"), 0), 0u) << message_;
    }
    EXPECT_TRUE(DataFolderIsEmpty());
    EXPECT_FALSE(fs::exists(folder_.File("escaped.ode")));
    EXPECT_FALSE(fs::exists(folder_.File("data/..ode")));
    for (const char* name : {"渤海 2024", "a.b", "world-borders_1"}) EXPECT_TRUE(IsValidDatasetName(name)) << name;
}

TEST_F(DamagedShapefile, AnImportKilledPartWayDoesNotBlockTheRetry) {
    if (!KillImportWhen([this] { return !DataFolderIsEmpty(); }))
        GTEST_SKIP() << "the import finished before it could be killed";

    EXPECT_FALSE(FileExists(StorePath("killed"))) << "a killed import left a dataset";
    EXPECT_TRUE(Import("killed")) << message_;
    EXPECT_TRUE(FileExists(StorePath("killed")));
    EXPECT_FALSE(FileExists(StorePath("killed") + ".importing"));
}

// Killed inside a transaction, the import leaves SQLite's journal beside the store it was
// building: the next start's clean-up removes both.
TEST_F(DamagedShapefile, AnImportKilledInsideATransactionIsClearedByTheNextStart) {
    const std::string journal = StorePath("killed") + ".importing-journal";
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        fs::remove(StorePath("killed"));  // an import that ended before the kill
        killed = KillImportWhen([&] { return FileExists(journal); });
    }
    if (!killed) GTEST_SKIP() << "every import ended before its journal could be seen";

    SqliteBase config;
    ASSERT_TRUE(config.OpenConfig(SourcePath("settings.cfg")));
    EXPECT_EQ(RecoverInterruptedImport(config, folder_.File("data") + "/"), "") << "no folder import to tell of";
    EXPECT_TRUE(DataFolderIsEmpty());
}

}  // namespace
}  // namespace Tavrik
