// The connection operations and the config table.
#include "store/sqlite_base.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Tavrik {
namespace {

using test::TempFolder;

// Each test gets a new folder and an empty config table. `db` is declared after `folder`, so the
// connection is destroyed first.
class ConfigTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.OpenConfig(folder.File(".tavrik.cfg"))); }

    TempFolder folder;
    SqliteBase db;
};

TEST(SqliteBaseOpenConfig, CreatesAMissingFileWithTheTable)
{
    TempFolder folder;
    SqliteBase db;
    const std::string path = folder.File(".tavrik.cfg");
    ASSERT_TRUE(db.OpenConfig(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(db.TableExists("config"));
    // Table names are matched without regard to case, as SQLite itself does, unlike the keys in
    // the table.
    EXPECT_TRUE(db.TableExists("CONFIG"));
    EXPECT_EQ(db.Path(), path);
    db.Close();
    EXPECT_TRUE(db.Path().empty());
    // The second opening finds the file with its table already there and must accept it.
    EXPECT_TRUE(db.OpenConfig(path));
}

TEST(SqliteBaseOpenConfig, RefusesAStoreWithoutTheTableAndLeavesItUnchanged)
{
    TempFolder folder;
    const std::string path = folder.File("other.db");
    {
        // The block ends this connection before the size is taken, so the size is that of the
        // finished file.
        SqliteBase other;
        ASSERT_TRUE(other.Open(path));
        // The table makes this a database with content of its own. OpenConfig creates its table in
        // a missing file but must not add it here.
        ASSERT_TRUE(other.Exec("CREATE TABLE t(a)"));
    }
    const auto before = std::filesystem::file_size(path);
    SqliteBase db;
    EXPECT_FALSE(db.OpenConfig(path));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(std::filesystem::file_size(path), before);
    // An equal file size does not prove that nothing was added, so the table is looked for through
    // a separate connection.
    SqliteBase check;
    ASSERT_TRUE(check.Open(path));
    EXPECT_FALSE(check.TableExists("config"));
}

TEST(SqliteBaseOpenConfig, RefusesAnEmptyPathAndAFileThatIsNotADatabase)
{
    TempFolder folder;
    SqliteBase db;
    // SQLite itself takes an empty name as a request for a temporary database, so without a
    // refusal the settings would vanish on closing.
    EXPECT_FALSE(db.OpenConfig(""));
    const std::string path = folder.File("text.cfg");
    // The unnamed stream is destroyed at the end of the statement, so the text is on disk before
    // OpenConfig reads it.
    std::ofstream(path) << "this is not an SQLite database, only some text that is long enough";
    EXPECT_FALSE(db.OpenConfig(path));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ConfigTable, TextRoundTripAndFoundFlag)
{
    // The flag starts as true, so the false below must have been written by the call.
    bool found = true;
    EXPECT_EQ(db.GetConfigText("Missing", &found), "");
    EXPECT_FALSE(found);
    EXPECT_TRUE(db.SetConfigText("TAVRIK.WSNM", "测试空间"));
    EXPECT_EQ(db.GetConfigText("TAVRIK.WSNM", &found), "测试空间");
    EXPECT_TRUE(found);
    // A stored empty text and a missing key both read as ""; the flag is what tells them apart.
    EXPECT_TRUE(db.SetConfigText("Empty", ""));
    EXPECT_EQ(db.GetConfigText("Empty", &found), "");
    EXPECT_TRUE(found);
    // Keys are compared byte for byte.
    EXPECT_EQ(db.GetConfigText("tavrik.wsnm", &found), "");
    EXPECT_FALSE(found);
    // A value with quotes and a zero byte goes through untouched: values are bound.
    const std::string tricky = std::string("it's \"x\"; DROP TABLE config;--") + '\0' + "tail";
    EXPECT_TRUE(db.SetConfigText("Tricky", tricky));
    // The comparison includes "tail", so a value cut at its zero byte would fail.
    EXPECT_EQ(db.GetConfigText("Tricky"), tricky);
    EXPECT_TRUE(db.TableExists("config"));
}

TEST_F(ConfigTable, NumberTextsAreClassicLocaleFixedNotation)
{
    struct Case {
        const char* key;
        std::string expected;
    };
    ASSERT_TRUE(db.SetConfigInt("I1", 12));
    ASSERT_TRUE(db.SetConfigInt("I2", -3));
    ASSERT_TRUE(db.SetConfigFloat("SymbolRatio", 0.85f));
    ASSERT_TRUE(db.SetConfigDouble("ChartCenterX", -20037508.3427892));
    ASSERT_TRUE(db.SetConfigDouble("ChartCenterY", 118.60583333333334));
    ASSERT_TRUE(db.SetConfigDouble("One", 1.0));
    // Floating-point values are stored as text with six decimals, a point and no exponent:
    // -20037508.3427892 becomes -20037508.342789. Digits after the sixth decimal are lost on the
    // way through the table.
    const Case cases[] = {{"I1", "12"},
                          {"I2", "-3"},
                          {"SymbolRatio", "0.850000"},
                          {"ChartCenterX", "-20037508.342789"},
                          {"ChartCenterY", "118.605833"},
                          {"One", "1.000000"}};
    for (const Case& c : cases)
        EXPECT_EQ(db.GetConfigText(c.key), c.expected) << c.key;
}

TEST_F(ConfigTable, GetConfigIntReadsTheLeadingInteger)
{
    // Leading spaces and a sign are accepted, and reading stops at the first character that is not
    // a digit, so "0.85" gives 0. A number too large for 32 bits is held at 2147483647 and does
    // not wrap.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12abc", 12}, {"abc", 0}, {"0.85", 0}, {"  -7", -7}, {"+5x", 5}, {"99999999999", 2147483647}};
    for (const auto& [text, expected] : cases) {
        // Each round writes the same key, so this also relies on a second write replacing the
        // first.
        ASSERT_TRUE(db.SetConfigText("K", text));
        EXPECT_EQ(db.GetConfigInt("K"), expected) << text;
    }
    // A missing key gives 0, just like "abc" or a stored zero; callers that must tell them apart
    // need another call, such as HasConfigKey.
    EXPECT_EQ(db.GetConfigInt("Missing"), 0);
}

TEST_F(ConfigTable, BlobsAppendAndRefuseEmptyData)
{
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x10, 0x00};
    EXPECT_FALSE(db.SetConfigBlob("B", bytes, 0));
    EXPECT_FALSE(db.SetConfigBlob("B", nullptr, 4));
    bool exists = true;
    // The return value says that the query worked, and the flag says whether the key is there. The
    // two refused writes have left no row.
    EXPECT_TRUE(db.HasConfigKey("B", &exists));
    EXPECT_FALSE(exists);

    ASSERT_TRUE(db.SetConfigBlob("B", bytes, 4));
    // The vector starts with a 7 to show that the blob is appended and not assigned. The result
    // counts the bytes added, 4, not the new size of 5.
    std::vector<std::uint8_t> out = {7};
    bool found = false;
    EXPECT_EQ(db.GetConfigBlob("B", out, &found), 4);
    EXPECT_TRUE(found);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 0x00, 0xFF, 0x10, 0x00}));

    // A text value reads back as its bytes.
    ASSERT_TRUE(db.SetConfigText("T", "abc"));
    // Without this the text would land behind the five bytes already there.
    out.clear();
    EXPECT_EQ(db.GetConfigBlob("T", out), 3);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
    EXPECT_EQ(db.GetConfigBlob("Missing", out, &found), 0);
    EXPECT_FALSE(found);
}

TEST_F(ConfigTable, HasConfigKeyCountsNullValuesAsAbsent)
{
    // The row is inserted with plain SQL because the setters used in these tests write actual
    // values, not NULL.
    ASSERT_TRUE(db.Exec("INSERT INTO config(key,val) VALUES('N',NULL)"));
    bool exists = true;
    EXPECT_TRUE(db.HasConfigKey("N", &exists));
    EXPECT_FALSE(exists);
    ASSERT_TRUE(db.SetConfigText("N", "x"));
    EXPECT_TRUE(db.HasConfigKey("N", &exists));
    EXPECT_TRUE(exists);
}

TEST_F(ConfigTable, ExecRefusesAStatementThatYieldsARow)
{
    // Valid SQL is not enough: a statement that returns a row fails too, so queries have to go
    // through Prepare.
    EXPECT_FALSE(db.Exec("SELECT 1"));
    EXPECT_FALSE(db.Exec("not sql"));
    EXPECT_TRUE(db.Exec("CREATE TABLE t(a)"));
}

TEST_F(ConfigTable, TableExistsBindsTheName)
{
    EXPECT_FALSE(db.TableExists(""));
    // Pasted into the text, this name would end the literal and make the test always true.
    EXPECT_FALSE(db.TableExists("x' OR '1'='1"));
    // The backticks let the apostrophe into the table name. The lookup finds it with the quote as
    // it is and in another letter case.
    ASSERT_TRUE(db.Exec("CREATE TABLE `O'Brien`(a)"));
    EXPECT_TRUE(db.TableExists("o'brien"));
}

TEST_F(ConfigTable, TransactionGuardRollsBackUnlessCommitted)
{
    // The guard does not begin the transaction; the caller does so first. If `committed` is still
    // false when the guard's block ends, the open transaction is rolled back.
    ASSERT_TRUE(db.Begin());
    {
        TransactionGuard guard(&db);
        ASSERT_TRUE(db.SetConfigText("Lost", "1"));
    }
    bool found = true;
    db.GetConfigText("Lost", &found);
    EXPECT_FALSE(found);

    ASSERT_TRUE(db.Begin());
    {
        TransactionGuard guard(&db);
        ASSERT_TRUE(db.SetConfigText("Kept", "1"));
        // The guard does not notice the commit by itself. Unless this is set, it would attempt a
        // rollback at the end of the block.
        guard.committed = true;
        ASSERT_TRUE(db.Commit());
    }
    EXPECT_EQ(db.GetConfigText("Kept"), "1");
    // No transaction is open: a rollback fails without effect.
    EXPECT_FALSE(db.Rollback());
}

TEST_F(ConfigTable, ATransactionInsideAnotherIsASavepointOfIt)
{
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.SetConfigText("Outer", "1"));
    // SQLite refuses a BEGIN inside a transaction, so the second one becomes a savepoint. The
    // rollback below then takes back "Undone" and leaves "Outer" pending.
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.SetConfigText("Undone", "1"));
    ASSERT_TRUE(db.Rollback());
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.SetConfigText("Inner", "1"));
    ASSERT_TRUE(db.Commit());
    // The inner commit only released its part: rolling the outer back undoes everything.
    ASSERT_TRUE(db.Rollback());
    bool found = true;
    for (const char* key : {"Outer", "Undone", "Inner"}) {
        db.GetConfigText(key, &found);
        EXPECT_FALSE(found) << key;
    }

    // The second round ends the outer transaction with a commit: "Outer" stays, while the part
    // rolled back inside it does not return.
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.SetConfigText("Outer", "1"));
    ASSERT_TRUE(db.Begin());
    ASSERT_TRUE(db.SetConfigText("Undone", "1"));
    ASSERT_TRUE(db.Rollback());
    ASSERT_TRUE(db.Commit());
    EXPECT_EQ(db.GetConfigText("Outer"), "1");
    db.GetConfigText("Undone", &found);
    EXPECT_FALSE(found);
    // Each Begin has been matched by now, so no level is left to roll back. A nesting count that
    // was off by one would show here.
    EXPECT_FALSE(db.Rollback());
}

TEST(SqliteBaseClosed, EveryOperationFailsWithoutTouchingAFile)
{
    SqliteBase db;
    std::vector<std::uint8_t> out;
    // It starts as true, so the check after GetConfigText proves that the found flag is cleared
    // even without a connection.
    bool flag = true;
    const std::uint8_t byte = 1;
    EXPECT_EQ(db.Prepare("SELECT 1"), nullptr);
    EXPECT_FALSE(db.Exec("SELECT 1"));
    EXPECT_FALSE(db.Begin());
    EXPECT_FALSE(db.Commit());
    EXPECT_FALSE(db.Rollback());
    EXPECT_FALSE(db.TableExists("config"));
    EXPECT_FALSE(db.SetCacheSize());
    EXPECT_EQ(db.GetConfigText("K", &flag), "");
    EXPECT_FALSE(flag);
    EXPECT_FALSE(db.SetConfigText("K", "v"));
    EXPECT_EQ(db.GetConfigInt("K"), 0);
    EXPECT_FALSE(db.SetConfigInt("K", 1));
    EXPECT_FALSE(db.SetConfigFloat("K", 1.0f));
    EXPECT_FALSE(db.SetConfigDouble("K", 1.0));
    EXPECT_EQ(db.GetConfigBlob("K", out, &flag), 0);
    EXPECT_FALSE(db.SetConfigBlob("K", &byte, 1));
    // On an open connection a missing key gives true with a cleared flag; false means that the
    // question could not be asked.
    EXPECT_FALSE(db.HasConfigKey("K", &flag));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace Tavrik
