// A settings database that SQLite finds damaged: set aside, a fresh one in its place holding
// only the carried values that still read, and a message; an intact or missing one is left alone.
#include "store/config_recovery.h"
#include "store/sqlite_base.h"
#include "store/store_condition.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

namespace Tavrik {
namespace {

using test::TempFolder;

const std::vector<CarriedSetting> kCarried = {{"TAVRIK.WSNM", "名称需重选。"}, {"TAVRIK.FLST", "列表需重建。"}};
constexpr std::size_t kPageSize = 4096;

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Settings with the workspace's name, a binary file list and `others` further values, the
// carried ones written first or last.
void WriteSettings(const std::string& path, int others, bool carriedLast)
{
    SqliteBase settings;
    ASSERT_TRUE(settings.OpenConfig(path));
    const std::uint8_t record[] = {0, 1, 2, 0, 255};
    const auto writeCarried = [&] {
        ASSERT_TRUE(settings.SetConfigText("TAVRIK.WSNM", "测试空间"));
        ASSERT_TRUE(settings.SetConfigBlob("TAVRIK.FLST", record, sizeof record));
    };
    ASSERT_TRUE(settings.Begin());
    if (!carriedLast) writeCarried();
    for (int i = 0; i < others; ++i) ASSERT_TRUE(settings.SetConfigText("Key" + std::to_string(i), std::string(100, 'v')));
    if (carriedLast) writeCarried();
    ASSERT_TRUE(settings.Commit());
}

// The fresh settings hold the carried values, each with its type, and nothing else.
void ExpectCarried(const std::string& path)
{
    SqliteBase settings;
    ASSERT_TRUE(settings.OpenConfig(path));
    EXPECT_EQ(settings.GetConfigText("TAVRIK.WSNM"), "测试空间");
    std::vector<std::uint8_t> record;
    settings.GetConfigBlob("TAVRIK.FLST", record);
    EXPECT_EQ(record, (std::vector<std::uint8_t>{0, 1, 2, 0, 255}));
    SqliteStatement type = settings.PrepareStatement("SELECT typeof(val) FROM config WHERE key = 'TAVRIK.FLST'");
    ASSERT_TRUE(type.StepRow());
    EXPECT_EQ(type.ColumnText(0), "blob");
    bool found = true;
    settings.GetConfigText("Key7", &found);
    EXPECT_FALSE(found);
}

class ConfigRecovery : public ::testing::Test {
protected:
    void SetUp() override { WriteSettings(path, 300, false); }

    TempFolder folder;
    std::string path = folder.File(".tavrik.cfg");
};

TEST_F(ConfigRecovery, IntactOrMissingSettingsAreLeftAlone)
{
    const std::string before = Bytes(path);
    EXPECT_EQ(RecoverDamagedConfig(path, kCarried), "");
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(RecoverDamagedConfig(folder.File("missing.cfg"), kCarried), "");
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.cfg")));
}

// Cut short, SQLite refuses even the file's first statement; read page by page as far as it
// goes, the carried values come over where their rows lie before the cut. Where they lay beyond
// it (the program's few settings fill three pages), the message says what must be done again.
TEST(ConfigRecoveryOfACutFile, KeepsWhatStillReadsAndSaysWhatMustBeDoneAgain)
{
    struct Case {
        int others;
        bool carried;
    };
    for (const Case& c : {Case{300, true}, Case{3, false}}) {
        TempFolder folder;
        const std::string path = folder.File(".tavrik.cfg");
        WriteSettings(path, c.others, false);
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        const std::string damaged = Bytes(path);
        const std::string message = RecoverDamagedConfig(path, kCarried);
        EXPECT_EQ(Bytes(path + ".damaged"), damaged);
        EXPECT_EQ(CheckSqliteFile(path), FileCondition::kIntact);
        const std::string reset = "设置文件.tavrik.cfg已损坏，已另存为.tavrik.cfg.damaged，设置已恢复为默认值";
        if (c.carried) {
            EXPECT_EQ(message, reset + "（工作空间的名称、文件列表等仍能读出的2项已保留）。") << c.others;
            ExpectCarried(path);
        } else {
            EXPECT_EQ(message, reset + "。名称需重选。列表需重建。") << c.others;
        }
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(path));
        EXPECT_TRUE(settings.SetConfigText("Key1", "new"));
    }
}

// The table's first leaf overwritten: reading the rows in order stops there, and the carried
// values, set last (a changed file list is written anew), come through the key's index.
TEST(ConfigRecoveryOfADamagedLeaf, FindsTheCarriedValuesThroughTheirIndex)
{
    TempFolder folder;
    const std::string path = folder.File(".tavrik.cfg");
    WriteSettings(path, 300, true);
    std::uint32_t firstLeaf = 0;
    {
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(path));
        SqliteStatement root = settings.PrepareStatement("SELECT rootpage FROM sqlite_master WHERE name = 'config'");
        ASSERT_TRUE(root.StepRow());
        // An interior page (0x05): its first cell begins with the left child's page number.
        const std::string bytes = Bytes(path);
        const std::size_t page = (static_cast<std::size_t>(root.ColumnInt(0)) - 1) * kPageSize;
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[page]), 0x05);
        const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
        const std::size_t cell = page + (std::size_t{byteAt(page + 12)} << 8 | byteAt(page + 13));
        firstLeaf = std::uint32_t{byteAt(cell)} << 24 | std::uint32_t{byteAt(cell + 1)} << 16 |
                    std::uint32_t{byteAt(cell + 2)} << 8 | byteAt(cell + 3);
    }
    ASSERT_GT(firstLeaf, 1U);
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>((firstLeaf - 1) * kPageSize));
        file << std::string(kPageSize, '\x33');
    }
    ASSERT_EQ(CheckSqliteFile(path), FileCondition::kDamaged);
    const std::string message = RecoverDamagedConfig(path, kCarried);
    EXPECT_NE(message.find("2项已保留"), std::string::npos) << message;
    EXPECT_EQ(message.find("需"), std::string::npos) << message;
    ExpectCarried(path);
}

// The key index overwritten, the rows whole: the carried values come over with their types, and
// nothing else does.
TEST_F(ConfigRecovery, WhatStillReadsOfTheCarriedKeysIsKept)
{
    int indexPage = 0;
    {
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(path));
        SqliteStatement statement = settings.PrepareStatement("SELECT rootpage FROM sqlite_master WHERE type = 'index'");
        ASSERT_TRUE(statement.StepRow());
        indexPage = statement.ColumnInt(0);
    }
    ASSERT_GT(indexPage, 1);
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(indexPage - 1) * 4096 + 100);
        file << std::string(2000, '\x33');
    }
    ASSERT_EQ(CheckSqliteFile(path), FileCondition::kDamaged);
    if (test::HasProgram("sqlite3")) {
        EXPECT_NE(test::RunCommand("sqlite3 '" + path + "' 'PRAGMA integrity_check' 2>&1").value_or(""), "ok\n");
    }
    const std::string message = RecoverDamagedConfig(path, kCarried);
    EXPECT_NE(message.find("2项已保留"), std::string::npos) << message;
    ExpectCarried(path);
}

// A value of the test's own "whole" form: its last byte is the XOR of the others.
bool EndsWithItsXor(std::span<const std::uint8_t> value)
{
    if (value.empty()) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < value.size(); ++i) sum ^= value[i];
    return sum == value.back();
}

// A settings file cut inside the file list's row, as a 12,288-byte file cut to 7,168 bytes was
// found in use: SQLite reads the page's lost end as zeros, so the row still reads, its value the
// length it was and wrong. Only a value that is whole counts as kept; the workspace's name, the
// first row and so the page's last bytes, is gone with the cut; the message gives the advice of
// both.
TEST(ConfigRecoveryOfACutRow, AValueThatReadsButIsNotWholeIsNotKept)
{
    TempFolder folder;
    const std::string path = folder.File(".tavrik.cfg");
    std::vector<std::uint8_t> record(740);
    for (std::size_t i = 0; i + 1 < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7 + 1);
    record.back() = 0;
    for (std::size_t i = 0; i + 1 < record.size(); ++i) record.back() ^= record[i];
    ASSERT_TRUE(EndsWithItsXor(record));
    {
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(path));
        ASSERT_TRUE(settings.SetConfigText("TAVRIK.WSNM", "demo"));
        ASSERT_TRUE(settings.SetConfigBlob("TAVRIK.FLST", record.data(), static_cast<std::int32_t>(record.size())));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(settings.SetConfigText("Key" + std::to_string(i), "value"));
    }
    // The cut falls in the middle of the record's bytes.
    const std::string bytes = Bytes(path);
    const std::size_t at = bytes.find(std::string(record.begin(), record.begin() + 32));
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.compare(at, record.size(), std::string(record.begin(), record.end())), 0);
    std::filesystem::resize_file(path, at + record.size() / 2);

    const std::vector<CarriedSetting> carried = {{"TAVRIK.WSNM", "名称需重选。"},
                                                 {"TAVRIK.FLST", "列表需重建。", &EndsWithItsXor}};
    const std::string message = RecoverDamagedConfig(path, carried);
    EXPECT_EQ(message, "设置文件.tavrik.cfg已损坏，已另存为.tavrik.cfg.damaged，设置已恢复为默认值。名称需重选。列表需重建。");
    SqliteBase settings;
    ASSERT_TRUE(settings.OpenConfig(path));
    bool found = true;
    settings.GetConfigText("TAVRIK.FLST", &found);
    EXPECT_FALSE(found) << "a record that is not whole is not carried";

    // Without the check the same row is carried as it reads, zeros and all: the fault mended.
    TempFolder again;
    const std::string copy = again.File(".tavrik.cfg");
    std::filesystem::copy_file(path + ".damaged", copy);
    EXPECT_NE(RecoverDamagedConfig(copy, kCarried).find("1项已保留"), std::string::npos);
}

}  // namespace
}  // namespace Tavrik
