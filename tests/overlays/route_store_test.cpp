// The route store: its columns, the leg arrays it keeps in step with the way points, and the
// write rule shared by the three overlay stores.
#include "store_fixture.h"

#include "overlays/route_legs.h"
#include "overlays/vertex_blob.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Tavrik::test {
namespace {

// Ids come from the store and are above zero, while order numbers count up from 1, so the two are
// checked apart.
TEST_F(OverlayStoreTest, AddingRoutesCreatesTheFileAndNumbersThemInOrder)
{
    // An empty name yields id 0 before any file is made. This must run ahead of the first real
    // add, or the file would already exist.
    EXPECT_EQ(AddRoute(""), 0);
    EXPECT_FALSE(std::filesystem::exists(DataFile(kRouteFileName)));

    // The non-ASCII name shows that text reaches the SQLite column and comes back from it
    // unchanged.
    const std::int32_t first = AddRoute("航线一");
    const std::int32_t second = AddRoute("Route-a");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Find returns a pointer that is used unchecked here; the two assertions above end the test
    // first if an add failed.
    EXPECT_EQ(g_routeRecords.Find(first)->orderNumber, 1);
    EXPECT_EQ(g_routeRecords.Find(second)->orderNumber, 2);
    WorkspaceFileEntry entry;
    ASSERT_TRUE(Session().LookupFile(kRouteFileName, entry));
    EXPECT_EQ(entry.state, Added);

    // A new route: no way points, a zero box, null legs; in the file no GEOM, Json or PRIM value.
    const RouteRecord* route = g_routeRecords.Find(first);
    EXPECT_TRUE(route->vertices.empty());
    EXPECT_EQ(route->box, IntRect{});
    EXPECT_TRUE(route->legs.is_null());
    // Query opens the file on a connection of its own, read-only, so these checks see what was
    // committed and not the list in memory.
    const std::string row = " FROM \"Default\" WHERE TAVRIK_ID=" + std::to_string(first);
    EXPECT_EQ(Query(kRouteFileName, "SELECT GEOM" + row), "NULL");
    EXPECT_EQ(Query(kRouteFileName, "SELECT Json" + row), "NULL");
    EXPECT_EQ(Query(kRouteFileName, "SELECT PRIM" + row), "NULL");
    EXPECT_EQ(Query(kRouteFileName, "SELECT Name" + row), "航线一");

    // Emptying the list forces the next call to read the file, so the lines below test the stored
    // values. The argument false asks for loading without creating.
    ClearRouteList();
    ASSERT_TRUE(EnsureRouteListLoaded(false));
    ASSERT_EQ(g_routeRecords.records.size(), 2u);
    EXPECT_EQ(g_routeRecords.records[0]->name, "航线一");
    EXPECT_GT(g_routeRecords.records[0]->lastModified, 0);
}

TEST_F(OverlayStoreTest, SavedGeometryKeepsExactlyOneLegPerWayPoint)
{
    const std::int32_t id = AddRoute("legs");
    ASSERT_GT(id, 0);
    const std::vector<IntPoint> three = {{100, 200}, {300, -400}, {500, 600}};
    // The leg the store gives a way point without one, as other clients of the workspace read it.
    const std::string def = "{\"maxv\":0,\"tgname\":\"未命名\",\"xte\":0}";
    // Each field differs from the default leg, so a kept leg cannot pass for a filled-in one. Keys
    // stand in alphabetical order, as nlohmann::json keeps them, because the comparison is on
    // text.
    const std::string mine = "{\"maxv\":12.5,\"tgname\":\"吴淞口\",\"xte\":50}";
    struct Case {
        std::string legsBefore;
        std::string stored;
    };
    // Legs are fitted to the three way points from the front: one leg is followed by two defaults,
    // a fourth is cut off, and null or a non-array counts as no legs.
    const std::vector<Case> cases = {
        {"null", "[" + def + "," + def + "," + def + "]"},
        {"[" + mine + "]", "[" + mine + "," + def + "," + def + "]"},
        {"[" + mine + "," + mine + "]", "[" + mine + "," + mine + "," + def + "]"},
        {"[" + mine + "," + mine + "," + mine + "," + mine + "]", "[" + mine + "," + mine + "," + mine + "]"},
        {"{\"not\":\"an array\"}", "[" + def + "," + def + "," + def + "]"},
    };
    for (const Case& c : cases) {
        // The save changes the caller's legs in place, so each case parses its own. The cases
        // share one route, each overwriting the last, which is why the query needs no WHERE.
        nlohmann::json legs = nlohmann::json::parse(c.legsBefore);
        ASSERT_TRUE(SaveRouteGeometry(id, three, legs)) << c.legsBefore;
        EXPECT_EQ(CompactLegText(legs), c.stored) << "the caller keeps the fitted legs";
        EXPECT_EQ(Query(kRouteFileName, "SELECT Json FROM \"Default\""), c.stored);
        EXPECT_EQ(CompactLegText(g_routeRecords.Find(id)->legs), c.stored);
    }
    // The box holds the smallest x and y, then the largest: x runs over 100, 300, 500 and y over
    // 200, -400, 600, giving 100, -400, 500, 600.
    EXPECT_EQ(g_routeRecords.Find(id)->box, (IntRect{100, -400, 500, 600}));

    ClearRouteList();
    ASSERT_TRUE(EnsureRouteListLoaded(false));
    EXPECT_EQ(g_routeRecords.records[0]->vertices, three);
    EXPECT_EQ(g_routeRecords.records[0]->legs.size(), 3u);
}

TEST_F(OverlayStoreTest, RoutesAreFoundByNameAndDeletedOnlyAllTogether)
{
    // The case differs from the stored "Route-a" on purpose, since the search ignores case.
    std::u16string wanted = u"route-A";
    EXPECT_EQ(FindRouteByName(wanted), -1);
    const std::int32_t a = AddRoute("Route-a");
    const std::int32_t b = AddRoute("b");
    EXPECT_EQ(FindRouteByName(wanted), a);
    // The search turns the caller's string into upper case, so a caller that still needs the
    // original spelling has to keep a copy.
    EXPECT_EQ(wanted, u"ROUTE-A");

    // No route has id 999. One unknown id fails the whole request, and the two valid ids ahead of
    // it must survive in the list and in the table.
    EXPECT_FALSE(DeleteRoutes({a, b, 999}));
    EXPECT_EQ(g_routeRecords.records.size(), 2u);
    EXPECT_EQ(Query(kRouteFileName, "SELECT COUNT(*) FROM \"Default\""), "2");
    EXPECT_TRUE(DeleteRoutes({a}));
    EXPECT_EQ(g_routeRecords.Find(a), nullptr);
    EXPECT_EQ(Query(kRouteFileName, "SELECT COUNT(*) FROM \"Default\""), "1");
}

TEST_F(OverlayStoreTest, MovingExchangesOrderNumbersWithTheNeighbourOnly)
{
    const std::int32_t a = AddRoute("a");
    const std::int32_t b = AddRoute("b");
    const std::int32_t c = AddRoute("c");
    // The second argument gives the direction, 0 for up and 1 for down. A move past either end
    // counts as success and changes nothing.
    EXPECT_TRUE(MoveRoute(a, 0)) << "the first route moves up to nowhere";
    EXPECT_EQ(g_routeRecords.records[0]->id, a);
    EXPECT_TRUE(MoveRoute(c, 1));
    // The numbers start as a=1, b=2, c=3. Moving a down swaps it with b, giving b=1, a=2, c=3, and
    // the list is re-sorted to match.
    EXPECT_TRUE(MoveRoute(a, 1));
    EXPECT_EQ(g_routeRecords.records[0]->id, b);
    EXPECT_EQ(g_routeRecords.records[1]->id, a);
    EXPECT_EQ(g_routeRecords.Find(a)->orderNumber, 2);
    EXPECT_EQ(Query(kRouteFileName, "SELECT OrderNumber FROM \"Default\" WHERE Name='a'"), "2");
    EXPECT_EQ(Query(kRouteFileName, "SELECT OrderNumber FROM \"Default\" WHERE Name='b'"), "1");

    // Equal numbers are never neighbours.
    g_routeRecords.Find(c)->orderNumber = 2;
    // Now b=1 and both a and c have 2. Swapping c with a would change nothing, so the move passes
    // over a and exchanges with b, leaving c=1 and b=2.
    EXPECT_TRUE(MoveRoute(c, 0));
    EXPECT_EQ(g_routeRecords.Find(c)->orderNumber, 1);
    EXPECT_EQ(g_routeRecords.Find(b)->orderNumber, 2);
}

TEST_F(OverlayStoreTest, NothingIsWrittenWhenTheSessionRefuses)
{
    const std::int32_t id = AddRoute("kept");
    ASSERT_GT(id, 0);
    // Both bytes and write time are kept, because rewriting the same content would show only in
    // the time.
    const std::string before = ReadBytes(kRouteFileName);
    const auto modified = std::filesystem::last_write_time(DataFile(kRouteFileName));

    // This flag alone makes the session refuse writes; edit mode and the usable state stay as the
    // fixture set them.
    Session().refreshPending = true;
    nlohmann::json legs;
    EXPECT_EQ(AddRoute("refused"), 0);
    EXPECT_FALSE(SaveRouteGeometry(id, {{1, 2}}, legs));
    EXPECT_FALSE(RenameRoute(id, "renamed"));
    EXPECT_FALSE(DeleteRoutes({id}));
    EXPECT_EQ(ReadBytes(kRouteFileName), before);
    EXPECT_EQ(std::filesystem::last_write_time(DataFile(kRouteFileName)), modified);
    // A refused write must leave the list in memory alone too, or it would show changes the file
    // never received.
    ASSERT_EQ(g_routeRecords.records.size(), 1u);
    EXPECT_EQ(g_routeRecords.records[0]->name, "kept");
    EXPECT_TRUE(g_routeRecords.records[0]->vertices.empty());
}

TEST_F(OverlayStoreTest, EnsureLoadedCreatesOnlyInEditModeAndWaitsForListedFiles)
{
    Session().editMode = false;
    // Asking for creation is not enough: with edit mode off, no file is made.
    EXPECT_FALSE(EnsureRouteListLoaded(true));
    EXPECT_EQ(AddRoute("x"), 0);
    EXPECT_FALSE(std::filesystem::exists(DataFile(kRouteFileName)));

    // A listed file is fetched, not created; the session here cannot download (the tests reach no
    // storage service), so the request ends there.
    Session().editMode = true;
    Session().state = kSessionUnusable;
    Session().ReplaceFiles({WorkspaceFileEntry{kRouteFileName, 1, 100, 1, "DEV", NotDownloaded}});
    EXPECT_FALSE(EnsureRouteListLoaded(true));
    EXPECT_FALSE(std::filesystem::exists(DataFile(kRouteFileName)));
    EXPECT_FALSE(g_routeRecords.loaded);
}

TEST_F(OverlayStoreTest, ResetOfAnUnlistedStoreEmptiesTheList)
{
    ASSERT_GT(AddRoute("r"), 0);
    // The file drops out of the session's listing but stays on disk.
    Session().ReplaceFiles({});
    EXPECT_TRUE(ResetRouteStore());
    EXPECT_TRUE(g_routeRecords.records.empty());
    EXPECT_FALSE(g_routeRecords.loaded);
    EXPECT_TRUE(std::filesystem::exists(DataFile(kRouteFileName))) << "an unlisted file is not the session's to remove";
}

TEST_F(OverlayStoreTest, ResetOfAListedStoreRemovesTheLocalCopy)
{
    ASSERT_GT(AddRoute("r"), 0);
    // Adding the first route listed the file with the session, so here the reset also deletes it.
    EXPECT_TRUE(ResetRouteStore());
    EXPECT_FALSE(std::filesystem::exists(DataFile(kRouteFileName)));
    EXPECT_TRUE(g_routeRecords.records.empty());
}

TEST_F(OverlayStoreTest, AKilledWriterLeavesEveryCommittedRoute)
{
    ASSERT_GT(AddRoute("first"), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the child's read end closed, its writes fail once the parent is gone, so the
        // endless loop cannot outlive the test.
        close(pipeEnds[0]);
        // Adds routes without end, telling the parent each id once its transaction committed.
        for (int i = 0;; ++i) {
            const std::int32_t id = AddRoute("route " + std::to_string(i));
            // _exit skips the exit handlers and stream buffers copied from the parent by fork. An
            // id is far below the pipe's atomic write size, so it never arrives in pieces.
            if (id <= 0 || write(pipeEnds[1], &id, sizeof id) != sizeof id) _exit(1);
        }
    }
    // While the parent held a write end, read would never report end of file, and a child that
    // died early would leave the loop below waiting forever.
    close(pipeEnds[1]);
    std::vector<std::int32_t> committed;
    constexpr std::size_t kCommitsBeforeKill = 40;
    std::int32_t id = 0;
    while (committed.size() < kCommitsBeforeKill && read(pipeEnds[0], &id, sizeof id) == sizeof id)
        committed.push_back(id);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeEnds[0]);
    // Checked only after waitpid, so a failure here leaves no child process behind.
    ASSERT_EQ(committed.size(), kCommitsBeforeKill);
    EXPECT_TRUE(WIFSIGNALED(status));

    // The child's routes never reached the parent's memory, so the list must be read again from
    // the file.
    ClearRouteList();
    ASSERT_TRUE(EnsureRouteListLoaded(false));
    // At least 41 are expected: "first" and the 40 reported ids. The child may have committed more
    // before the signal took effect.
    EXPECT_GE(g_routeRecords.records.size(), kCommitsBeforeKill + 1);
    for (std::int32_t committedId : committed) EXPECT_NE(g_routeRecords.Find(committedId), nullptr) << committedId;
    EXPECT_EQ(Query(kRouteFileName, "PRAGMA integrity_check"), "ok");
}

TEST(VertexBlobTest, WholePairsOnly)
{
    // Each point takes 8 bytes, two 32-bit values with the low byte first. The -2 is stored as FE
    // FF FF FF from offset 4.
    const std::vector<IntPoint> points = {{1, -2}, {2147483647, -2147483647}};
    std::vector<std::uint8_t> blob = VerticesToBlob(points);
    ASSERT_EQ(blob.size(), 16u);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(blob[4], 0xFE);
    // Twenty bytes are two points and half a pair; the half is dropped. Likewise 12 bytes give one
    // point.
    blob.resize(20);
    EXPECT_EQ(VerticesFromBlob(blob.data(), blob.size()), points);
    EXPECT_EQ(VerticesFromBlob(blob.data(), 12).size(), 1u);
    EXPECT_TRUE(VerticesFromBlob(nullptr, 0).empty());
}

}  // namespace
}  // namespace Tavrik::test
