// A writer killed in the middle of a multi-row transaction must leave a store that SQLite finds
// intact, with every committed row and nothing of the unfinished one. The writer runs in a child
// process that is killed with SIGKILL once its open transaction has spilled pages into the file.
#include "store/data_source.h"
#include "store/query_cursor.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace Tavrik {
namespace {

using test::TempFolder;

constexpr std::int32_t kCommittedBatches = 5;
constexpr std::int32_t kRowsPerBatch = 40;
// The unfinished transaction writes more than the page cache holds (6000 pages of 4 KiB), so
// SQLite has to write changed pages into the database file before the commit.
constexpr std::int32_t kOpenRows = 300;
constexpr std::size_t kOpenPayloadBytes = 100 * 1024;
// Far more than the committed rows occupy: proof that the open transaction spilled.
constexpr std::uintmax_t kSpilledBytes = 20 * kOpenPayloadBytes;
constexpr char kCommittedSignal = 'c';
constexpr char kInsideSignal = 'k';

FieldSet TrackFields()
{
    FieldSet fields;
    fields.Add("Batch", kFieldInt32);
    fields.Add("Seq", kFieldInt32);
    fields.Add("Payload", kFieldBlob);
    return fields;
}

bool WriteTrack(DataLayer* layer, std::int32_t batch, std::int32_t seq,
                const std::vector<std::uint8_t>& payload)
{
    const IntPoint line[] = {{batch * 1000, seq}, {batch * 1000 + 10, seq + 10}};
    return layer->BeginInsert() && layer->SetGeometry(ShapeRef{kShapeLines, 2, 0, nullptr, line}) &&
           layer->SetInt(0, batch) && layer->SetInt(1, seq) && layer->SetBlob(2, payload) &&
           layer->WriteRow() > 0;
}

// The child's whole life: commit the batches, open one more transaction, report, wait.
[[noreturn]] void RunWriter(const std::string& path, int signalFd)
{
    DataSource store;
    DataLayer* layer = store.Open(path) ? store.FindLayer("Tracks") : nullptr;
    if (layer == nullptr)
        ::_exit(1);
    const std::vector<std::uint8_t> small(64, 0x5A);
    for (std::int32_t batch = 0; batch < kCommittedBatches; ++batch) {
        if (!store.Begin())
            ::_exit(2);
        TransactionGuard guard(&store);
        for (std::int32_t seq = 0; seq < kRowsPerBatch; ++seq) {
            if (!WriteTrack(layer, batch, seq, small))
                ::_exit(3);
        }
        guard.committed = true;
        if (!store.Commit() || ::write(signalFd, &kCommittedSignal, 1) != 1)
            ::_exit(4);
    }
    if (!store.Begin())
        ::_exit(5);
    const std::vector<std::uint8_t> large(kOpenPayloadBytes, 0xA5);
    for (std::int32_t seq = 0; seq < kOpenRows; ++seq) {
        if (!WriteTrack(layer, kCommittedBatches, seq, large))
            ::_exit(6);
    }
    if (::write(signalFd, &kInsideSignal, 1) != 1)
        ::_exit(7);
    for (;;)
        ::pause();
}

using test::QueryInt;

TEST(CrashSafety, AKilledWriterLosesOnlyItsOpenTransaction)
{
    TempFolder folder;
    const std::string path = folder.File("tracks.ode");
    {
        DataSource store;
        ASSERT_TRUE(store.Create(path));
        ASSERT_NE(store.CreateLayer("Tracks", TrackFields(), kLayerLine), nullptr);
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        RunWriter(path, fds[1]);
    }
    ::close(fds[1]);
    std::int32_t commits = 0;
    bool inside = false;
    char signal = 0;
    while (!inside && ::read(fds[0], &signal, 1) == 1) {
        commits += signal == kCommittedSignal ? 1 : 0;
        inside = signal == kInsideSignal;
    }
    ::close(fds[0]);
    ASSERT_TRUE(inside) << "the writer ended before its last transaction";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(commits, kCommittedBatches);
    // The writer died with its rollback journal in place: the file holds half-written pages.
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    // The committed rows take a few pages; megabytes of the open transaction reached the file.
    EXPECT_GT(std::filesystem::file_size(path), kSpilledBytes);

    DataSource store;
    ASSERT_TRUE(store.Open(path));
    {
        SqliteStatement check = store.PrepareStatement("PRAGMA integrity_check");
        ASSERT_TRUE(check.StepRow());
        EXPECT_EQ(check.ColumnText(0), "ok");
        EXPECT_FALSE(check.StepRow());
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(QueryInt(store, "SELECT rtreecheck('Tracks_RTREE')='ok'"), 1);
    EXPECT_EQ(QueryInt(store, "SELECT COUNT(*) FROM Tracks_RTREE"), kCommittedBatches * kRowsPerBatch);

    DataLayer* layer = store.FindLayer("Tracks");
    ASSERT_NE(layer, nullptr);
    QueryCursor cursor;
    ASSERT_TRUE(layer->Select(QueryFilter{}, cursor, layer->GetFields(), true, false));
    std::set<std::pair<std::int32_t, std::int32_t>> rows;
    while (cursor.Next()) {
        rows.emplace(cursor.GetInt("Batch"), cursor.GetInt("Seq"));
        ShapeRef shape;
        EXPECT_TRUE(cursor.CurrentShape(shape) && shape.IsValid());
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCommittedBatches * kRowsPerBatch));
    for (std::int32_t batch = 0; batch < kCommittedBatches; ++batch) {
        for (std::int32_t seq = 0; seq < kRowsPerBatch; ++seq)
            EXPECT_TRUE(rows.contains({batch, seq})) << batch << "/" << seq;
    }
    cursor.Reset();
    ASSERT_TRUE(layer->UpdateStats());
    EXPECT_EQ(layer->Count(), kCommittedBatches * kRowsPerBatch);
}

}  // namespace
}  // namespace Tavrik
