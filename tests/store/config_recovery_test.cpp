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

namespace Tavrik {
namespace {

using test::TempFolder;

const std::vector<std::string_view> kCarried = {"TAVRIK.WSNM", "TAVRIK.FLST"};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConfigRecovery : public ::testing::Test {
protected:
    // Settings with the workspace's name, a binary file list and many other values.
    void SetUp() override
    {
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(path));
        ASSERT_TRUE(settings.SetConfigText("TAVRIK.WSNM", "测试空间"));
        const std::uint8_t record[] = {0, 1, 2, 0, 255};
        ASSERT_TRUE(settings.SetConfigBlob("TAVRIK.FLST", record, sizeof record));
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(settings.SetConfigText("Key" + std::to_string(i), std::string(100, 'v')));
    }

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

// Cut short, SQLite refuses the file's first statement: nothing carries over.
TEST_F(ConfigRecovery, ACutFileIsSetAsideForFreshSettings)
{
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    const std::string damaged = Bytes(path);
    EXPECT_EQ(RecoverDamagedConfig(path, kCarried), "设置文件.tavrik.cfg已损坏，已另存为.tavrik.cfg.damaged，设置已恢复为默认值。");
    EXPECT_EQ(Bytes(path + ".damaged"), damaged);
    EXPECT_EQ(CheckSqliteFile(path), FileCondition::kIntact);
    SqliteBase settings;
    ASSERT_TRUE(settings.OpenConfig(path));
    bool found = true;
    settings.GetConfigText("Key1", &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(settings.SetConfigText("Key1", "new"));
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

}  // namespace
}  // namespace Tavrik
