// A rollback journal that a killed writer left beside a store belongs to the store's bytes. When
// the store is deleted, replaced or kept under another name, the journal goes or moves with it:
// left behind, it would be rolled back into the next file of that name (the workspace's copy
// fetched again, say) the first time that file is opened to write, overwriting its pages.
#include "store/data_file.h"
#include "store/sqlite_base.h"
#include "store/sqlite_statement.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Tavrik {
namespace {

using test::TempFolder;

// Rows of a kilobyte: more than the one-page cache holds, so an open transaction spills.
constexpr int kJournalRows = 64;
constexpr char kRowBlob[] = "zeroblob(1024)";

std::vector<std::uint8_t> BytesOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A store of `rows` rows at `path`, each tagged with `tag`.
void WriteTaggedStore(const std::string& path, int rows, int tag)
{
    std::filesystem::remove(path);
    SqliteBase store;
    ASSERT_TRUE(store.Open(path));
    ASSERT_TRUE(store.Exec("CREATE TABLE rows(tag INTEGER, x BLOB)"));
    ASSERT_TRUE(store.Begin());
    for (int row = 0; row < rows; ++row)
        ASSERT_TRUE(store.Exec("INSERT INTO rows VALUES(" + std::to_string(tag) + ", " + kRowBlob + ")"));
    ASSERT_TRUE(store.Commit());
}

// Leaves at `path` what a writer killed inside a transaction leaves: the store with the
// transaction's pages spilled into it, and beside it the hot journal that restores the
// committed ones.
void LeaveKilledWriter(const TempFolder& folder, const std::string& path)
{
    const std::string scratch = folder.File("writer.lst");
    WriteTaggedStore(scratch, kJournalRows, 1);
    SqliteBase writer;
    ASSERT_TRUE(writer.Open(scratch));
    ASSERT_TRUE(writer.Exec("PRAGMA cache_size=1"));
    ASSERT_TRUE(writer.Begin());
    ASSERT_TRUE(writer.Exec("DELETE FROM rows"));
    ASSERT_TRUE(std::filesystem::exists(scratch + "-journal"));
    // Copies hold no lock: to the next connection, the writer that made them is dead.
    std::filesystem::copy_file(scratch, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(scratch + "-journal", path + "-journal", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(writer.Rollback());
}

// The tags of the store's rows as a connection that may write reads them, after it has rolled
// back whatever journal it found; -1 when it cannot read them.
std::vector<int> TagsOf(const std::string& path)
{
    SqliteBase store;
    if (!store.Open(path)) return {-1};
    SqliteStatement rows = store.PrepareStatement("SELECT tag FROM rows");
    std::vector<int> tags;
    while (rows.StepRow()) tags.push_back(rows.ColumnInt(0));
    if (rows.Step() != SQLITE_DONE && tags.empty()) return {-1};
    return tags;
}

TEST(StaleJournal, AStoreDeletedOrReplacedTakesItsJournalAlong)
{
    TempFolder folder;
    const std::string path = folder.File("route.lst");
    const std::string fetched = folder.File("fetched.lst");
    WriteTaggedStore(fetched, 3, 2);
    const std::vector<int> fetchedTags{2, 2, 2};
    const std::vector<std::uint8_t> fetchedBytes = BytesOfFile(fetched);

    // Deleted (an edit given up), then the workspace's copy renamed into its place.
    LeaveKilledWriter(folder, path);
    ASSERT_TRUE(RemoveDataFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    std::filesystem::copy_file(fetched, path);
    EXPECT_EQ(TagsOf(path), fetchedTags);
    EXPECT_EQ(BytesOfFile(path), fetchedBytes) << "a journal rolled back into the fetched copy";

    // Replaced whole.
    LeaveKilledWriter(folder, path);
    ASSERT_TRUE(ReplaceDataFile(path, BytesOfFile(fetched)));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(TagsOf(path), fetchedTags);
    EXPECT_EQ(BytesOfFile(path), fetchedBytes) << "a journal rolled back into the fetched copy";

    // A file fetched into place after a rename over it.
    LeaveKilledWriter(folder, path);
    std::filesystem::copy_file(fetched, path + ".download", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(path + ".download", path);
    RemoveJournalOf(path);
    EXPECT_EQ(TagsOf(path), fetchedTags);
    EXPECT_EQ(BytesOfFile(path), fetchedBytes) << "a journal rolled back into the fetched copy";
}

TEST(StaleJournal, AStoreKeptUnderAnotherNameTakesItsJournalAlong)
{
    TempFolder folder;
    const std::string path = folder.File("route.lst");
    LeaveKilledWriter(folder, path);
    const std::string kept = KeepDamagedDataFile(path);
    ASSERT_EQ(kept, "route.lst.damaged");
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    ASSERT_TRUE(std::filesystem::exists(folder.File(kept) + "-journal"));

    // The same bytes left again: with a journal of their own they are no copy kept already, and
    // are kept beside it with that journal.
    LeaveKilledWriter(folder, path);
    ASSERT_EQ(BytesOfFile(path), BytesOfFile(folder.File(kept)));
    ASSERT_EQ(KeepDamagedDataFile(path), "route.lst.damaged.2");
    EXPECT_TRUE(std::filesystem::exists(folder.File("route.lst.damaged.2-journal")));
    EXPECT_TRUE(std::filesystem::exists(folder.File(kept) + "-journal"));

    // The kept copy still rolls its own transaction back: every committed row is there.
    EXPECT_EQ(TagsOf(folder.File(kept)), std::vector<int>(kJournalRows, 1));

    LeaveKilledWriter(folder, path);
    ASSERT_TRUE(MoveDataFile(path, folder.File("route.lst.本地修改-20261216-120000")));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(TagsOf(folder.File("route.lst.本地修改-20261216-120000")), std::vector<int>(kJournalRows, 1));
    EXPECT_FALSE(MoveDataFile(path, folder.File("other.lst"))) << "nothing there to move";
}

}  // namespace
}  // namespace Tavrik
