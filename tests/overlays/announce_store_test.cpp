// The notice store: loading order, name checks, changes of several notices in one transaction.
#include "store_fixture.h"

namespace Tavrik::test {
namespace {

// Writes a row with a chosen OrderNumber, as another copy of the program may have left it.
std::int32_t InsertNoticeRow(std::int32_t orderNumber, const std::string& name)
{
    // Goes past the store straight to the file, so the notice list in memory learns of the row
    // only when it is loaded.
    OverlayWrite write(kAnnounceFileName);
    std::int32_t id = 0;
    // The chain stops at the first step that fails, so Commit is reached only after all the others
    // succeeded. A failure gives id 0, which the callers tell from a real id by testing for more
    // than 0.
    const bool ok = write.BeginInsert() && write.SetInt("OrderNumber", orderNumber) && write.SetText("Name", name) &&
                    write.SetInt("PRIM", kKindPoint) && write.WriteRow(0, &id) && write.Commit();
    return ok ? id : 0;
}

TEST_F(OverlayStoreTest, NoticesLoadByOrderNumberAndANewOneComesLast)
{
    ASSERT_TRUE(CreateAnnounceFile());
    // Inserted as 5, 2, 9, so loading in insertion order would put five first and fail the checks
    // below.
    for (const auto& [number, name] : std::vector<std::pair<int, std::string>>{{5, "five"}, {2, "two"}, {9, "nine"}})
        ASSERT_GT(InsertNoticeRow(number, name), 0);
    ASSERT_TRUE(EnsureAnnounceListLoaded(false));
    ASSERT_EQ(g_announceRecords.records.size(), 3u);
    EXPECT_EQ(g_announceRecords.records[0]->name, "two");
    EXPECT_EQ(g_announceRecords.records[1]->name, "five");
    EXPECT_EQ(g_announceRecords.records[2]->name, "nine");

    const std::int32_t id = AddAnnounce(kKindLine, "新通告", "航道施工");
    ASSERT_GT(id, 0);
    const AnnounceRecord* notice = FindAnnounceById(id);
    // One more than the highest number in the list, 9.
    EXPECT_EQ(notice->orderNumber, 10);
    EXPECT_TRUE(notice->vertices.empty());
    EXPECT_EQ(notice->bounds, IntRect{});
    const std::string row = " FROM \"Default\" WHERE TAVRIK_ID=" + std::to_string(id);
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT Json" + row), "航道施工");
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT PRIM" + row), "2");
    // A notice that has never been drawn has no geometry value at all, unlike one whose geometry
    // was saved empty, which holds a blob of length 0.
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT GEOM" + row), "NULL");
    // 4 is not a known kind, so nothing is added and the id is 0.
    EXPECT_EQ(AddAnnounce(4, "x", "y"), 0);
}

TEST_F(OverlayStoreTest, NoticeNamesCompareWithAsciiLettersFolded)
{
    ASSERT_GT(AddAnnounce(kKindPoint, "BUOY", ""), 0);
    ASSERT_GT(AddAnnounce(kKindPoint, "灯浮", ""), 0);
    EXPECT_TRUE(IsAnnounceNameTaken(u"buoy"));
    EXPECT_TRUE(IsAnnounceNameTaken(u"灯浮"));
    // Names are compared whole and untrimmed: a trailing space makes a different name, and so does
    // one more letter.
    EXPECT_FALSE(IsAnnounceNameTaken(u"灯浮 "));
    EXPECT_FALSE(IsAnnounceNameTaken(u"buoys"));
}

TEST_F(OverlayStoreTest, NoticesBeingEditedDoNotClashWithTheirOwnName)
{
    const std::int32_t buoy = AddAnnounce(kKindPoint, "BUOY", "");
    const std::int32_t light = AddAnnounce(kKindPoint, "light", "");
    // The ids in the second argument are left out of the search. Leaving out another notice, as in
    // the next check, does not hide the clash.
    EXPECT_FALSE(IsAnnounceNameTaken(u"buoy", {buoy}));
    EXPECT_TRUE(IsAnnounceNameTaken(u"buoy", {light}));
    EXPECT_FALSE(IsAnnounceNameTaken(u"Light", {buoy, light}));
}

TEST_F(OverlayStoreTest, ChangingSeveralNoticesIsAllOrNothing)
{
    const std::int32_t a = AddAnnounce(kKindLine, "a", "old");
    const std::int32_t b = AddAnnounce(kKindLine, "b", "old");
    const std::int32_t point = AddAnnounce(kKindPoint, "p", "old");
    // The kind passed in must be that of every notice in the set. Giving both the same name is
    // allowed here.
    ASSERT_TRUE(UpdateAnnounceText({a, b}, kKindLine, "same", "new"));
    EXPECT_EQ(FindAnnounceById(a)->name, "same");
    EXPECT_EQ(FindAnnounceById(b)->content, "new");
    // Notices changed together share one modification time.
    EXPECT_EQ(FindAnnounceById(a)->lastModified, FindAnnounceById(b)->lastModified);
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT COUNT(*) FROM \"Default\" WHERE Name='same' AND Json='new'"), "2");

    // A notice of another kind in the set stops the change of all.
    EXPECT_FALSE(UpdateAnnounceText({a, point}, kKindLine, "again", "x"));
    // This notice comes first in the set and is of the right kind, yet it stays as it was, in
    // memory and in the file.
    EXPECT_EQ(FindAnnounceById(a)->name, "same");
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT COUNT(*) FROM \"Default\" WHERE Name='again'"), "0");

    // A row that is gone from the file: the first notice's change is rolled back too.
    {
        // Deletes the row behind the store's back. The list still holds the notice, so the kind
        // check passes and the failure comes only when its row is written. The block ends this
        // write before the next update begins.
        OverlayWrite write(kAnnounceFileName);
        ASSERT_TRUE(write.DeleteRow(b) && write.Commit());
    }
    EXPECT_FALSE(UpdateAnnounceText({a, b}, kKindLine, "third", "y"));
    // The list in memory has to agree with the rolled back file, so neither may show the new name.
    EXPECT_EQ(FindAnnounceById(a)->name, "same");
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT Name FROM \"Default\" WHERE TAVRIK_ID=" + std::to_string(a)), "same");
}

TEST_F(OverlayStoreTest, NoticeGeometryDeletionAndMoves)
{
    const std::int32_t a = AddAnnounce(kKindArea, "a", "");
    const std::int32_t b = AddAnnounce(kKindPoint, "b", "");
    ASSERT_TRUE(SaveAnnounceGeometry(a, {{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(FindAnnounceById(a)->bounds, (IntRect{0, 0, 10, 10}));
    // An empty vertex list is a valid geometry: it resets the bounds and writes an empty blob
    // rather than NULL.
    ASSERT_TRUE(SaveAnnounceGeometry(a, {}));
    EXPECT_EQ(FindAnnounceById(a)->bounds, IntRect{});
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT length(GEOM) FROM \"Default\" WHERE TAVRIK_ID=" + std::to_string(a)),
              "0");

    // 0 moves a notice up and 1 moves it down. The first notice going up and the last going down
    // have nowhere to go, which still counts as success and changes nothing.
    EXPECT_TRUE(MoveAnnounce(a, 0));
    EXPECT_TRUE(MoveAnnounce(b, 1));
    EXPECT_EQ(g_announceRecords.records[0]->id, a);
    EXPECT_TRUE(MoveAnnounce(b, 0));
    EXPECT_EQ(g_announceRecords.records[0]->id, b);

    EXPECT_TRUE(DeleteAnnounces({a, b}));
    EXPECT_TRUE(g_announceRecords.records.empty());
    // The index by id has to be emptied with the list, or a lookup could still find a deleted
    // notice.
    EXPECT_TRUE(g_announceRecords.byId.empty());
    EXPECT_EQ(Query(kAnnounceFileName, "SELECT COUNT(*) FROM \"Default\""), "0");
}

}  // namespace
}  // namespace Tavrik::test
