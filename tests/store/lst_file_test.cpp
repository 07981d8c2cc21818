// The overlay store form: creating, opening and checking correct.lst-style stores, and the
// record cycle the overlay code runs on them.
#include "store/lst_file.h"
#include "store/query_cursor.h"
#include "store/workspace_link.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

namespace Tavrik {
namespace {

using test::TempFolder;

// Writes a store whose first layer has the given fields and type.
void WriteStore(const std::string& path, const std::vector<std::pair<std::string, std::uint8_t>>& fieldList,
                std::uint8_t type)
{
    // The ASSERTs in this helper only leave the helper, not the test that calls it. The store goes
    // out of scope at the end, before the caller opens the path.
    DataSource store;
    ASSERT_TRUE(store.Create(path));
    FieldSet fields;
    for (const auto& [name, fieldType] : fieldList)
        fields.Add(name, fieldType);
    ASSERT_NE(store.CreateLayer("Default", fields, type), nullptr);
    // The second layer has the required names and the overlay table type, so a check that searched
    // beyond the first layer would accept the stores that have to be refused.
    FieldSet complete;
    for (std::string_view name : LstFile::kFieldNames)
        complete.Add(name, kFieldText);
    ASSERT_NE(store.CreateLayer("Later", complete, kLayerOverlayTable), nullptr);
}

std::vector<std::pair<std::string, std::uint8_t>> StandardFields()
{
    // The types are written as bare numbers, which pins the codes a created store must give back
    // when it is opened.
    return {{"OrderNumber", 1}, {"Name", 4}, {"PRIM", 1}, {"GEOM", 5},
            {"Last", 2},        {"Json", 4}, {"Reserved1", 4}, {"Reserved2", 5}};
}

TEST(LstFile, CreateThenOpenGivesTheEightFieldsAndNoIndex)
{
    TempFolder folder;
    const std::string path = folder.File("correct.lst");
    {
        // The inner scope ends this object first, so the checks below see what was read back from
        // disk.
        LstFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_NE(file.Layer(), nullptr);
    }
    LstFile file;
    ASSERT_TRUE(file.Open(path));
    DataLayer* layer = file.Layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Name(), "Default");
    EXPECT_EQ(layer->Type(), kLayerOverlayTable);
    const FieldSet* fields = layer->GetFields();
    ASSERT_EQ(fields->Count(), 8);
    const auto expected = StandardFields();
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(fields->At(i)->name, expected[i].first);
        EXPECT_EQ(fields->At(i)->type, expected[i].second);
    }
    EXPECT_FALSE(file.TableExists("Default_RTREE"));
    file.Close();
    // Close drops the layer, so the layer and fields pointers taken above must not be used from
    // here on.
    EXPECT_EQ(file.Layer(), nullptr);
}

TEST(LstFile, OpenChecksTheFirstLayerOnly)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::uint8_t>> fields;
        std::uint8_t type;
        bool accepted;
    };
    // Index 5 is Json; one missing name is enough for a refusal.
    auto withoutJson = StandardFields();
    withoutJson.erase(withoutJson.begin() + 5);
    // Field names are matched without regard to case.
    auto otherCase = StandardFields();
    otherCase[0].first = "orderNumber";
    otherCase[2].first = "prim";
    auto ninth = StandardFields();
    ninth.emplace_back("Extra", kFieldText);
    // Index 3 is GEOM. Declared as text it still passes, because Open checks the names of the
    // fields and not their types.
    auto retyped = StandardFields();
    retyped[3].second = kFieldText;
    const Case cases[] = {{"standard", StandardFields(), kLayerOverlayTable, true},
                          {"without Json", withoutJson, kLayerOverlayTable, false},
                          {"other case", otherCase, kLayerOverlayTable, true},
                          {"ninth field", ninth, kLayerOverlayTable, true},
                          {"other types", retyped, kLayerOverlayTable, true},
                          {"geometry layer", StandardFields(), kLayerMixed, false}};
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's store from being found by the next.
        TempFolder folder;
        const std::string path = folder.File("route.lst");
        WriteStore(path, c.fields, c.type);
        LstFile file;
        EXPECT_EQ(file.Open(path), c.accepted) << c.what;
        // A refused store must not stay open behind the false result.
        EXPECT_EQ(file.IsOpen(), c.accepted) << c.what;
        EXPECT_EQ(file.Layer() != nullptr, c.accepted) << c.what;
    }
}

TEST(LstFile, OpenOfAMissingPathCreatesNothing)
{
    TempFolder folder;
    const std::string path = folder.File("announce.lst");
    LstFile file;
    EXPECT_FALSE(file.Open(path));
    // SQLite can create a missing file when it opens one, so the false result alone would not
    // prove that nothing was written.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LstFile, AFailedCreateLeavesNoFile)
{
    TempFolder folder;
    // The folder of the path does not exist: SQLite cannot create the file.
    const std::string path = folder.File("missing/correct.lst");
    LstFile file;
    EXPECT_FALSE(file.Create(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(file.Layer(), nullptr);
}

TEST(LstFile, RecordsRoundTripInOrder)
{
    TempFolder folder;
    const std::string path = folder.File("correct.lst");
    // Three x, y pairs, stored as the raw memory of six 32-bit integers, which makes the 24 bytes
    // expected below.
    const std::vector<std::int32_t> vertices = {100, -200, 300, 400, -500, 600};
    {
        LstFile file;
        ASSERT_TRUE(file.Create(path));
        DataLayer* layer = file.Layer();
        const FieldSet* fields = layer->GetFields();
        ASSERT_TRUE(file.Begin());
        // Declared after the file it points to, so it ends before the file does, even when an
        // ASSERT leaves the test early.
        TransactionGuard guard(&file);
        // The records go in out of order, so reading 1, 2, 3 proves the sorting and not the order
        // of insertion.
        for (std::int32_t order : {3, 1, 2}) {
            ASSERT_TRUE(layer->BeginInsert());
            ASSERT_TRUE(layer->SetInt(fields->IndexOf("OrderNumber"), order));
            ASSERT_TRUE(layer->SetText(fields->IndexOf("Name"), "灯标 " + std::to_string(order)));
            ASSERT_TRUE(layer->SetInt(fields->IndexOf("PRIM"), 2));
            ASSERT_TRUE(layer->SetBlob(fields->IndexOf("GEOM"),
                                       {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                                        vertices.size() * sizeof(std::int32_t)}));
            ASSERT_TRUE(layer->SetInt64(fields->IndexOf("Last"), 1765526400LL + order));
            ASSERT_GT(layer->WriteRow(), 0);
        }
        guard.committed = true;
        ASSERT_TRUE(file.Commit());
    }
    LstFile file;
    ASSERT_TRUE(file.Open(path));
    const FieldSet* fields = file.Layer()->GetFields();
    QueryFilter filter;
    // The tail carries the sort clause; without it SQLite promises no order of rows.
    filter.tail = "ORDER BY OrderNumber";
    QueryCursor cursor;
    ASSERT_TRUE(file.Layer()->Select(filter, cursor, fields, false, false));
    std::int32_t expectedOrder = 1;
    while (cursor.Next()) {
        // The cursor finds a field by name without regard to case.
        EXPECT_EQ(cursor.GetInt("ordernumber"), expectedOrder);
        EXPECT_EQ(cursor.GetText(fields->IndexOf("Name")), "灯标 " + std::to_string(expectedOrder));
        // GetText takes a field index, but direct access to the statement needs a column index, so
        // the position of the first field column has to be added.
        const int geomColumn = cursor.FirstFieldColumn() + fields->IndexOf("GEOM");
        const std::span<const std::uint8_t> geom = ColumnBlobOf(cursor.Statement(), geomColumn);
        ASSERT_EQ(geom.size(), 24u);
        std::vector<std::int32_t> read(6);
        // Copied out because the blob's memory belongs to the statement, lasts only until the next
        // step and need not be aligned for integers.
        std::memcpy(read.data(), geom.data(), geom.size());
        EXPECT_EQ(read, vertices);
        const int lastColumn = cursor.FirstFieldColumn() + fields->IndexOf("Last");
        EXPECT_EQ(sqlite3_column_int64(cursor.Statement(), lastColumn), 1765526400LL + expectedOrder);
        // Json was never set in these records, and an unset text reads as empty.
        EXPECT_EQ(cursor.GetText(fields->IndexOf("Json")), "");
        ++expectedOrder;
    }
    // The counter starts at 1 and ends at 4 after three rows; without this check a cursor that
    // returned nothing would pass.
    EXPECT_EQ(expectedOrder, 4);
}

// A store with many rows, so that it spans many pages.
void WriteBigStore(const std::string& path)
{
    LstFile file;
    ASSERT_TRUE(file.Create(path));
    // One statement makes the 5000 rows inside SQLite. DEFAULT is a keyword, so the table name
    // needs its backquotes.
    ASSERT_TRUE(file.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                          "INSERT INTO `Default` (OrderNumber, Name) SELECT i, '航线 ' || i FROM n"));
}

std::vector<char> Bytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    // The stream is a temporary, so it is flushed and closed when this statement ends and the file
    // can be opened right after. Truncation matters where a shorter case follows a longer one
    // under the same name.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The ways a store is found damaged on disk, each judged as SQLite's own shell judges it, and a
// store that is not one at all (a settings database written over it). A store nobody can judge
// now (missing, locked by another program) is not called damaged.
TEST(LstFile, CheckTellsDamagedStoresAsTheSqliteShellDoes)
{
    TempFolder folder;
    const std::string good = folder.File("good.lst");
    WriteBigStore(good);
    const std::vector<char> bytes = Bytes(good);
    constexpr std::size_t kPage = 4096;
    // Enough pages that the middle of the file lies well away from the header and from the last
    // page.
    ASSERT_GT(bytes.size(), 16 * kPage);
    // The fixed seed writes the same garbage on every run.
    std::mt19937 random(61);
    // Works on a copy and stops at the end of the file, so the intact bytes remain for the next
    // case.
    const auto overwritten = [&](std::size_t at, std::size_t length, bool zeros) {
        std::vector<char> changed = bytes;
        for (std::size_t i = at; i < at + length && i < changed.size(); ++i)
            changed[i] = zeros ? 0 : static_cast<char>(random());
        return changed;
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
        FileCondition expected;
    };
    // size / 2 / kPage * kPage rounds the middle down to the start of a page: for 100000 bytes,
    // 50000 / 4096 is 12, and the page at 49152 is overwritten.
    const Case cases[] = {
        {"intact", bytes, FileCondition::kIntact},
        {"cut in half", std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)),
         FileCondition::kDamaged},
        {"a page in the middle overwritten", overwritten(bytes.size() / 2 / kPage * kPage, kPage, false),
         FileCondition::kDamaged},
        {"the last 4 KiB zeroed", overwritten(bytes.size() - kPage, kPage, true), FileCondition::kDamaged},
        {"the header overwritten", overwritten(0, 100, false), FileCondition::kDamaged},
        {"text", std::vector<char>(1000, 'x'), FileCondition::kDamaged},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File("case.lst");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(CheckLstFile(path), c.expected) << c.what;
        // Where the shell is installed its verdict must agree: only an intact store prints "ok"
        // alone. Error messages are merged into the output, so they count as a different answer.
        if (test::HasProgram("sqlite3")) {
            const auto verdict = test::RunCommand("sqlite3 '" + path + "' 'PRAGMA integrity_check' 2>&1");
            EXPECT_EQ(verdict.value_or("") == "ok\n", c.expected == FileCondition::kIntact) << c.what << ": " << *verdict;
        }
    }

    const std::string other = folder.File("other.lst");
    // The settings database is sound as SQLite, so only the check that also looks for the overlay
    // layer can tell that it is no store.
    SqliteBase settings;
    ASSERT_TRUE(settings.OpenConfig(other));
    settings.Close();
    EXPECT_EQ(CheckSqliteFile(other), FileCondition::kIntact);
    EXPECT_EQ(CheckLstFile(other), FileCondition::kDamaged) << "another database written over the store";

    EXPECT_EQ(CheckLstFile(folder.File("missing.lst")), FileCondition::kUnavailable);
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.lst")));
    SqliteBase holder;
    ASSERT_TRUE(holder.Open(good));
    // An exclusive transaction keeps the check's own connection from reading the file, although
    // the store itself is intact.
    ASSERT_TRUE(holder.Exec("BEGIN EXCLUSIVE"));
    EXPECT_EQ(CheckLstFile(good), FileCondition::kUnavailable) << "locked by another program";
    ASSERT_TRUE(holder.Exec("ROLLBACK"));
    holder.Close();
    EXPECT_EQ(Bytes(good), bytes) << "checking changes nothing";
}

// A workspace that holds the one file at `path` in sync.
class InSyncWorkspace final : public WorkspaceLink {
public:
    explicit InSyncWorkspace(std::string path) : path_(std::move(path)) {}
    bool IsFileLocal(const std::string&) override { return true; }
    void MarkFileChanged(const std::string&) override {}
    // An exact comparison of paths, so the second store in the test below counts as the program's
    // own.
    bool IsInSyncFile(const std::string& path) override { return path == path_; }

private:
    std::string path_;
};

// A store in sync with the workspace is only read, and its bytes must stay the workspace's copy:
// a journal beside it, left by a killed writer of an earlier file of that name, is not rolled back
// into it, neither by the check nor by an opening. A store of the program's own still gets its
// killed writer's transaction rolled back, as before.
TEST(LstFile, AStoreInSyncIsReadAsItStandsAndAJournalBesideItIsNotRolledBackIntoIt)
{
    TempFolder folder;
    const std::string synced = folder.File("route.lst");
    const std::string own = folder.File("own.lst");
    const std::string earlier = folder.File("earlier.lst");
    WriteBigStore(synced);
    std::filesystem::copy_file(synced, own);
    const std::vector<char> bytes = Bytes(synced);
    {
        LstFile store;
        ASSERT_TRUE(store.Create(earlier));
    }
    // A writer in the middle of a transaction on the earlier file: its journal, as a kill leaves it.
    SqliteBase writer;
    ASSERT_TRUE(writer.Open(earlier));
    // With syncing off, SQLite writes a complete journal header at once. Otherwise the header is
    // completed only at a later sync, and a copy taken in mid-transaction would hold nothing to
    // roll back.
    ASSERT_TRUE(writer.Exec("PRAGMA synchronous=OFF"));
    ASSERT_TRUE(writer.Begin());
    // Before the change SQLite saves the old pages of the earlier file in the journal. Those pages
    // do not belong to the two big stores, so rolling them back would replace good content.
    ASSERT_TRUE(writer.Exec("DROP TABLE `Default`"));
    // The copies must be taken before the rollback, which removes the journal. SQLite finds a
    // journal by the database's name with "-journal" added.
    for (const std::string& path : {synced, own}) std::filesystem::copy_file(earlier + "-journal", path + "-journal");
    ASSERT_TRUE(writer.Rollback());
    writer.Close();

    InSyncWorkspace workspace(synced);
    SetWorkspaceLink(&workspace);
    EXPECT_EQ(CheckLstFile(synced), FileCondition::kIntact);
    {
        LstFile store;
        ASSERT_TRUE(store.Open(synced));
        ASSERT_NE(store.Layer(), nullptr);
        SqliteStatement rows = store.PrepareStatement("SELECT count(*) FROM `Default`");
        ASSERT_TRUE(rows.StepRow());
        // The earlier store had no rows, so its pages rolled back into this one would give a count
        // of 0.
        EXPECT_GT(rows.ColumnInt(0), 0);
    }
    EXPECT_EQ(Bytes(synced), bytes) << "read as it stands";
    EXPECT_TRUE(std::filesystem::exists(synced + "-journal"));

    // The result does not matter here; the check is run for its side effect of opening the store
    // and rolling the journal back.
    CheckLstFile(own);
    EXPECT_NE(Bytes(own), bytes) << "the journal is rolled back into a file of the program's own";
    EXPECT_FALSE(std::filesystem::exists(own + "-journal"));
    // The link points to a local object, so it is cleared before that object ends and later tests
    // run without a workspace.
    SetWorkspaceLink(nullptr);
}

// What the system's and SQLite's failures to read a file say of it: only a refusal that passes
// (busy, locked, out of file handles or memory) is worth asking again for.
TEST(FileCondition, OnlyRefusalsThatPassAreUnavailable)
{
    struct Case {
        int code;   // SQLite's extended result code, or 0 for a system call's errno alone
        int error;  // errno
        FileCondition expected;
    };
    // The extended code is needed: the SQLITE_IOERR_ codes share one primary code, yet NOMEM and
    // LOCK pass, READ is unreadable and SHORT_READ means damage. For SQLITE_CANTOPEN the errno
    // decides: EMFILE passes, while EACCES or no errno does not.
    const Case cases[] = {
        {0, EMFILE, FileCondition::kUnavailable},
        {0, ENFILE, FileCondition::kUnavailable},
        {0, ENOMEM, FileCondition::kUnavailable},
        {0, ENOENT, FileCondition::kUnavailable},
        {0, EACCES, FileCondition::kUnreadable},
        {0, EPERM, FileCondition::kUnreadable},
        {0, EIO, FileCondition::kUnreadable},
        {0, ENXIO, FileCondition::kUnreadable},
        {SQLITE_BUSY, 0, FileCondition::kUnavailable},
        {SQLITE_LOCKED, 0, FileCondition::kUnavailable},
        {SQLITE_NOMEM, 0, FileCondition::kUnavailable},
        {SQLITE_IOERR_NOMEM, 0, FileCondition::kUnavailable},
        {SQLITE_CANTOPEN, EMFILE, FileCondition::kUnavailable},
        {SQLITE_CANTOPEN, EACCES, FileCondition::kUnreadable},
        {SQLITE_CANTOPEN, 0, FileCondition::kUnreadable},
        {SQLITE_IOERR_READ, EIO, FileCondition::kUnreadable},
        {SQLITE_IOERR_LOCK, EAGAIN, FileCondition::kUnavailable},
        {SQLITE_IOERR_SHORT_READ, 0, FileCondition::kDamaged},
        {SQLITE_READONLY_ROLLBACK, 0, FileCondition::kUnreadable},
        {SQLITE_CORRUPT, 0, FileCondition::kDamaged},
        {SQLITE_NOTADB, 0, FileCondition::kDamaged},
    };
    for (const Case& c : cases) {
        const FileCondition found = c.code == 0 ? SystemFailureCondition(c.error) : SqliteFailureCondition(c.code, c.error);
        EXPECT_EQ(found, c.expected) << "code " << c.code << ", errno " << c.error;
    }
}

}  // namespace
}  // namespace Tavrik
