// The overlay stores reach the chart window as they arrive from the workspace: the main window
// starts over a workspace of the stand-in whose corrections, routes and notices were put there
// by another client, and it draws the corrections and holds the routes and notices before any
// module is opened. When that client changes the corrections, the window shows the change after
// the user's next "同步" (outside editing, a refresh of the file list).
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/dialogs/display_config.h"
#include "app/modules/mu_base.h"
#include "cloud/file_list_record.h"
#include "cloud/storage_client.h"
#include "editing/composite_style_list.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "overlays/vertex_blob.h"
#include "store/field_set.h"
#include "store/lst_file.h"
#include "store/workspace_link.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/message_recorder.h"
#include "tests/cloud/workspace_client.h"

namespace Tavrik::test {
namespace {

// One record of an overlay store as the program writes it.
struct StoreRow {
    std::uint8_t prim;
    std::string name;
    std::string json;
    std::vector<IntPoint> vertices;
};

// Writes a new overlay store at `path` holding `rows` in their order.
bool WriteStore(const std::string& path, const std::vector<StoreRow>& rows)
{
    LstFile store;
    if (!store.Create(path) || !store.Open(path) || !store.Begin()) return false;
    DataLayer& layer = *store.Layer();
    FieldSet& fields = *layer.GetFields();
    std::int32_t order = 0;
    for (const StoreRow& row : rows) {
        const std::vector<std::uint8_t> geometry = VerticesToBlob(row.vertices);
        const bool written = layer.BeginInsert() && layer.SetInt(fields.IndexOf("OrderNumber"), ++order) &&
                             layer.SetText(fields.IndexOf("Name"), row.name) &&
                             layer.SetInt(fields.IndexOf("PRIM"), row.prim) &&
                             layer.SetBlob(fields.IndexOf("GEOM"), geometry) &&
                             layer.SetText(fields.IndexOf("Json"), row.json) && layer.WriteRow() > 0;
        if (!written) return false;
    }
    return store.Commit();
}

class OverlayStoreArrivalTest : public MainWindowTest {
protected:
    // The window's first view is the first-start view at 1:200,000; the overlays lie right of its
    // centre, clear of the side panel, about that many pixels of 0.2 mm (40 m at that scale) away.
    static IntPoint Beside(double rightPixels, double downPixels)
    {
        double x = 0, y = 0;
        GetProjection().Forward(kFirstStartLongitude, kFirstStartLatitude, x, y);
        constexpr double kMetresPerPixel = 200000 * 0.2 / 1000;
        return {static_cast<std::int32_t>(std::lround((x + rightPixels * kMetresPerPixel) * 100)),
                static_cast<std::int32_t>(std::lround((y - downPixels * kMetresPerPixel) * 100))};
    }

    // The corrections: one line in the first line style, `down` pixels below the centre.
    static std::vector<StoreRow> Corrections(double down)
    {
        CompositeStyleList lines(kKindLine);
        lines.ParseJson(std::string(CompositeStyleList::DefaultJson(kKindLine)));
        const std::string style = lines.entries.empty() ? std::string() : lines.entries[0]->name;
        return {{kKindLine, style, "", {Beside(kLineStart, down), Beside(kLineEnd, down)}}};
    }

    void SetUp() override
    {
        // The other client puts the three stores into the workspace.
        other_.Lock();
        ASSERT_TRUE(Publish(kCorrectionFileName, Corrections(0)));
        ASSERT_TRUE(Publish(kRouteFileName, {{kKindLine, "HARBOUR ENTRY", "", {Beside(40, 60), Beside(200, 60)}}}));
        ASSERT_TRUE(Publish(kAnnounceFileName, {{kKindPoint, "WRECK", "A wreck awash", {Beside(120, -60)}}}));
        ASSERT_EQ(other_.session.UploadChanges(), kStorageOk);

        // This program's workspace is the same one, listed but nothing downloaded yet.
        WorkspaceSession& session = WorkspaceSession::Instance();
        ASSERT_TRUE(g_configDb.SetConfigText(kWorkspaceNameKey, kSpace));
        std::vector<std::uint8_t> empty;
        ASSERT_TRUE(WriteFileList({}, {}, empty));
        ASSERT_TRUE(g_configDb.SetConfigBlob(kFileListKey, empty.data(), static_cast<std::int32_t>(empty.size())));
        ClearCorrectionList();
        ClearRouteList();
        ClearAnnounceList();
        session.Load();
        ASSERT_TRUE(DrainTasks());
        ASSERT_EQ(State(kCorrectionFileName), NotDownloaded);
        MainWindowTest::SetUp();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        g_configDb.SetConfigText(kWorkspaceNameKey, "");
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.Load();
        for (const char* name : {kCorrectionFileName, kRouteFileName, kAnnounceFileName}) {
            std::filesystem::remove(session.LocalPath(name));
            std::filesystem::remove(session.LocalPath(name) + ".damaged");
        }
        ClearCorrectionList();
        ClearRouteList();
        ClearAnnounceList();
    }

    // Marks and writes one store of the other client.
    bool Publish(const char* name, const std::vector<StoreRow>& rows)
    {
        return other_.session.MarkFileChanged(name) && WriteStore(other_.DataFile(name), rows);
    }

    static int State(const char* name)
    {
        WorkspaceFileEntry entry;
        return WorkspaceSession::Instance().LookupFile(name, entry) ? entry.state : -1;
    }

    // Pixels of the window along the correction line `down` pixels below the centre, from a row
    // above to a row below it, that differ clearly between two pictures.
    int ChangedAlongLine(const QImage& a, const QImage& b, double down)
    {
        RenderBarrier(&View().chart);
        const IntPoint start = Beside(kLineStart, down);
        const IntPoint end = Beside(kLineEnd, down);
        const IntPoint p = View().chart.transform.WorldToScreen(start.x / 100.0, start.y / 100.0);
        const IntPoint q = View().chart.transform.WorldToScreen(end.x / 100.0, end.y / 100.0);
        int changed = 0;
        for (int x = p.x + 4; x < q.x - 4; ++x)
            for (int y = p.y - 1; y <= p.y + 1; ++y)
                if (a.valid(x, y) && b.valid(x, y)) {
                    const QRgb s = a.pixel(x, y), t = b.pixel(x, y);
                    changed += std::abs(qRed(s) - qRed(t)) + std::abs(qGreen(s) - qGreen(t)) + std::abs(qBlue(s) - qBlue(t)) > 60;
                }
        return changed;
    }

    // Pumps the window until the lists and the frame have followed the downloads.
    bool WaitForLoaded()
    {
        const bool loaded = WaitFor([] {
            return g_correctionRecords.loaded && g_routeRecords.loaded && g_announceRecords.loaded;
        });
        Settle();
        return loaded;
    }

    static constexpr double kLineStart = 120;
    static constexpr double kLineEnd = 280;
    static constexpr double kMovedDown = 120;

    StandinWorkspace service_;
    Client other_{kDeviceB};
};

TEST_F(OverlayStoreArrivalTest, StoresDrawnOnArrivalAndReloadedAfterAnotherClientChangesThem)
{
    ASSERT_TRUE(WaitForLoaded()) << "the stores downloaded after the first paint are loaded";
    EXPECT_EQ(View().topModule.currentModule, CMuTop::kCharts) << "no overlay module was opened";
    ASSERT_EQ(g_correctionRecords.records.size(), 1u);
    ASSERT_EQ(g_routeRecords.records.size(), 1u);
    ASSERT_EQ(g_announceRecords.records.size(), 1u);
    EXPECT_EQ(g_routeRecords.records[0]->name, "HARBOUR ENTRY");
    EXPECT_EQ(g_announceRecords.records[0]->content, "A wreck awash");
    const QImage drawn = Grab("overlay_stores_arrived");

    // The same view without the corrections shows what they drew.
    ClearCorrectionList();
    View().chart.Invalidate(false);
    Settle();
    const QImage bare = Grab("overlay_stores_bare");
    EXPECT_GT(ChangedAlongLine(drawn, bare, 0), 40) << "the correction line is drawn";
    EnsureCorrectionListLoaded(false);
    View().chart.Invalidate(false);
    Settle();

    // The other client moves the line down; this user's "同步" outside editing refreshes the
    // list, which brings the new store.
    ASSERT_TRUE(Publish(kCorrectionFileName, Corrections(kMovedDown)));
    ASSERT_EQ(other_.session.UploadChanges(), kStorageOk);
    ASSERT_FALSE(WorkspaceSession::Instance().editMode);
    TapCommand(CMuTop::kSyncButton);
    ASSERT_TRUE(WaitFor([] {
        return g_correctionRecords.loaded && g_correctionRecords.records.size() == 1 &&
               g_correctionRecords.records[0]->vertices.front() == Beside(kLineStart, kMovedDown);
    })) << "the changed store is read again";
    Settle();
    const QImage moved = Grab("overlay_stores_changed");
    EXPECT_GT(ChangedAlongLine(drawn, moved, 0), 40) << "the old line is gone";
    EXPECT_GT(ChangedAlongLine(bare, moved, kMovedDown), 40) << "the new line is drawn";
    EXPECT_TRUE(g_routeRecords.loaded) << "the unchanged stores stay loaded";
}

// Stores damaged on disk are never shown as empty: reading them (as the next start does) sets them
// aside, tells the user and fetches the workspace's copy, which then loads. The data folder
// removed while the window runs is made again, said, and filled again from the workspace.
TEST_F(OverlayStoreArrivalTest, DamagedStoresAndARemovedDataFolderAreToldAndFetchedAgain)
{
    ASSERT_TRUE(WaitForLoaded());
    MessageRecorder recorder;
    WorkspaceSession& session = WorkspaceSession::Instance();
    const std::string routes = session.LocalPath(kRouteFileName);
    const std::string corrections = session.LocalPath(kCorrectionFileName);
    // The route store cut short; the correction store's second page overwritten.
    std::filesystem::resize_file(routes, std::filesystem::file_size(routes) / 2);
    {
        std::fstream file(corrections, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(4096);
        file << std::string(4096, '\x5A');
    }
    const auto restored = [&](const char* name) {
        const std::string path = session.LocalPath(name);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        return State(name) == InSync &&
               MatchesWorkspaceCopy(name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) &&
               CheckLstFile(path) == FileCondition::kIntact;
    };
    ClearRouteList();
    ClearCorrectionList();
    EXPECT_FALSE(EnsureRouteListLoaded(false));
    EXPECT_FALSE(EnsureCorrectionListLoaded(false));
    EXPECT_TRUE(std::filesystem::exists(routes + ".damaged"));
    EXPECT_TRUE(std::filesystem::exists(corrections + ".damaged"));
    ASSERT_TRUE(WaitForLoaded()) << "the workspace's copies are fetched and loaded";
    ASSERT_EQ(recorder.messages.size(), 2U);
    EXPECT_EQ(recorder.messages[0], "数据文件 route.lst 已损坏，已另存为 route.lst.damaged，正在从服务器重新下载。");
    EXPECT_EQ(recorder.messages[1], "数据文件 correct.lst 已损坏，已另存为 correct.lst.damaged，正在从服务器重新下载。");
    ASSERT_EQ(g_routeRecords.records.size(), 1u);
    EXPECT_EQ(g_routeRecords.records[0]->name, "HARBOUR ENTRY");
    EXPECT_EQ(g_correctionRecords.records.size(), 1u);
    EXPECT_TRUE(restored(kRouteFileName));
    EXPECT_TRUE(restored(kCorrectionFileName));

    recorder.messages.clear();
    std::filesystem::remove_all(session.DataFolder());
    ASSERT_TRUE(WaitFor([&] { return !recorder.messages.empty(); }));
    EXPECT_EQ(recorder.messages[0].rfind("数据文件夹 " + session.DataFolder() + " 在程序运行时被删除，已重新建立", 0), 0U)
        << recorder.messages[0];
    ASSERT_TRUE(WaitForLoaded());
    EXPECT_EQ(g_routeRecords.records.size(), 1u);
    for (const char* name : {kCorrectionFileName, kRouteFileName, kAnnounceFileName}) EXPECT_TRUE(restored(name)) << name;
    Grab("overlay_stores_fetched_again");
}

// The route store in sync with one byte of its way point changed while the program was closed:
// SQLite still finds it whole, and it would show the route elsewhere (and send it so to every
// other editor at the next synchronisation). Loading it compares it with the file list's size and
// hash: it is set aside, the user told, and the workspace's route fetched and shown.
TEST_F(OverlayStoreArrivalTest, ARouteStoreInSyncWithAChangedByteIsSetAsideToldAndFetchedAgain)
{
    ASSERT_TRUE(WaitForLoaded());
    MessageRecorder recorder;
    WorkspaceSession& session = WorkspaceSession::Instance();
    const std::string routes = session.LocalPath(kRouteFileName);
    const IntPoint wayPoint = Beside(40, 60);
    std::string bytes;
    {
        std::ifstream file(routes, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string packed(reinterpret_cast<const char*>(&wayPoint), sizeof wayPoint);
    const std::size_t at = bytes.find(packed);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = static_cast<char>(bytes[at + 3] ^ 0x40);
    std::ofstream(routes, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(CheckLstFile(routes), FileCondition::kIntact) << "SQLite finds nothing wrong";

    ClearRouteList();
    EXPECT_FALSE(EnsureRouteListLoaded(false));
    EXPECT_TRUE(std::filesystem::exists(routes + ".damaged"));
    ASSERT_TRUE(WaitForLoaded()) << "the workspace's copy is fetched and loaded";
    ASSERT_EQ(recorder.messages.size(), 1U);
    EXPECT_EQ(recorder.messages[0], "数据文件 route.lst 已损坏，已另存为 route.lst.damaged，正在从服务器重新下载。");
    ASSERT_EQ(g_routeRecords.records.size(), 1u);
    EXPECT_EQ(g_routeRecords.records[0]->vertices.front(), wayPoint);
    EXPECT_EQ(State(kRouteFileName), InSync);
}

// Another client commits a route store whose second page is overwritten: this window fetches it
// after its "同步" refreshed the list, and it matches the file list's size and hash. Fetching it
// again would bring the same bytes back: the user is told once, by name, and the store is left as
// it is, not set aside and fetched again and again while the window runs.
TEST_F(OverlayStoreArrivalTest, ARouteStoreDamagedInTheWorkspaceItselfIsToldOnceAndNotFetchedAgainAndAgain)
{
    ASSERT_TRUE(WaitForLoaded());
    MessageRecorder recorder;
    ASSERT_TRUE(other_.session.MarkFileChanged(kRouteFileName));
    std::vector<StoreRow> rows = {{kKindLine, "HARBOUR ENTRY", "", {Beside(40, 60), Beside(200, 60)}}};
    for (int i = 0; i < 40; ++i) rows.push_back({kKindLine, std::string(1000, 'p'), "", {Beside(40, 80)}});
    ASSERT_TRUE(WriteStore(other_.DataFile(kRouteFileName), rows));
    {
        std::fstream file(other_.DataFile(kRouteFileName), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(4096);
        file << std::string(4096, '\x5A');
    }
    ASSERT_EQ(other_.session.UploadChanges(), kStorageOk);
    WorkspaceSession& session = WorkspaceSession::Instance();
    const std::string routes = session.LocalPath(kRouteFileName);
    const auto fetched = [&] {
        WorkspaceFileEntry entry;
        return session.LookupFile(kRouteFileName, entry) && entry.state == InSync &&
               entry.hash != 0 && std::filesystem::exists(routes) &&
               CheckLstFile(routes) == FileCondition::kDamaged;
    };
    TapCommand(CMuTop::kSyncButton);
    ASSERT_TRUE(WaitFor([&] { return fetched() && !recorder.messages.empty(); }));
    // A few more passes of the engine's housekeeping (one a second).
    QTest::qWait(3500);
    ASSERT_EQ(recorder.messages.size(), 1U) << recorder.messages.back();
    EXPECT_EQ(recorder.messages[0], "工作空间中的数据文件 route.lst 已损坏，无法读取。");
    EXPECT_TRUE(fetched());
    EXPECT_FALSE(std::filesystem::exists(routes + ".damaged")) << "not set aside";
    EXPECT_FALSE(g_routeRecords.loaded);
    EXPECT_TRUE(g_correctionRecords.loaded) << "the other stores stay loaded";
    Grab("overlay_store_damaged_in_workspace");
}

}  // namespace
}  // namespace Tavrik::test
