// The correction store: the point label blob, group header rows and restyling.
#include "store_fixture.h"

namespace Tavrik::test {
namespace {

// Checks the binary form of a point label by itself, then the list of corrections that stores it.
// Corrections are added and changed by id through free functions that keep the shared
// g_correctionRecords and the database file in step. To see what really reached the file, a test
// queries it or calls ClearCorrectionList and then EnsureCorrectionListLoaded. Group headers are
// entries with negative ids, made when the list is loaded or regrouped. LabelBlob gives a style's
// bytes and fails the test if the style refuses to be written.
std::vector<std::uint8_t> LabelBlob(const PointLabelStyle& style)
{
    std::vector<std::uint8_t> blob;
    EXPECT_TRUE(style.Write(blob));
    return blob;
}

TEST(PointLabelStyleTest, BlobLayout)
{
    PointLabelStyle style;
    style.text = "礁";
    style.fontSize = 12.5f;
    style.bold = true;
    // Too large for the single byte it is stored in: 300 - 256 leaves 44.
    style.hAlign = 300;
    style.vAlign = 1;
    style.xOffset = -3;
    style.yOffset = 2;
    const std::vector<std::uint8_t> blob = LabelBlob(style);
    // The text's length in bytes comes first, low byte first, then the UTF-8 text and the font
    // size as a little-endian float. The remaining fields take one byte each, with -3 stored as
    // 0xFD. That makes 3 + 12 = 15 bytes.
    const std::vector<std::uint8_t> expected = {3, 0, 0xE7, 0xA4, 0x81, 0x00, 0x00, 0x48, 0x41, 1, 0, 44, 1, 0xFD, 2};
    EXPECT_EQ(blob, expected);

    PointLabelStyle read;
    ASSERT_TRUE(read.Read(blob.data(), blob.size()));
    EXPECT_EQ(read.text, "礁");
    EXPECT_EQ(read.hAlign, 44) << "the low byte of 300";
    EXPECT_EQ(read.xOffset, -3);
    EXPECT_FALSE(read.Read(blob.data(), blob.size() - 1)) << "one byte short of n + 12";
    // One byte cannot even hold the two-byte length.
    EXPECT_FALSE(read.Read(blob.data(), 1));

    PointLabelStyle defaults;
    const std::vector<std::uint8_t> empty = LabelBlob(defaults);
    ASSERT_EQ(empty.size(), PointLabelStyle::kFixedBytes);
    // Read into the object that held the first style, so a field that Read left out would keep its
    // old value and fail the comparison.
    ASSERT_TRUE(read.Read(empty.data(), empty.size()));
    EXPECT_TRUE(read.SameAs(defaults));
    EXPECT_EQ(read.fontSize, 10.0f);
    EXPECT_EQ(read.hAlign, 3);
    EXPECT_EQ(read.vAlign, 2);
    EXPECT_EQ(read.xOffset, 1);

    PointLabelStyle huge;
    // One byte more than a two-byte length can express, 65535.
    huge.text.assign(65536, 'x');
    std::vector<std::uint8_t> refused;
    EXPECT_FALSE(huge.Write(refused));
    EXPECT_TRUE(refused.empty());
}

TEST_F(OverlayStoreTest, PointLabelsAreStoredOnlyWithText)
{
    PointLabelStyle label;
    // The default style has an empty text, so it counts as no label even though a style is passed.
    const std::int32_t unlabelled = AddCorrection(kKindPoint, "BOYCAN", &label);
    label.text = "2号浮";
    const std::int32_t labelled = AddCorrection(kKindPoint, "BOYCAN", &label);
    // The style has a text by now, but only points keep a label, so the line drops it.
    const std::int32_t line = AddCorrection(kKindLine, "DASH", &label);
    ASSERT_GT(unlabelled, 0);
    ASSERT_GT(labelled, 0);
    ASSERT_GT(line, 0);
    EXPECT_EQ(g_correctionRecords.Find(unlabelled)->labelStyle, nullptr);
    EXPECT_EQ(g_correctionRecords.Find(line)->labelStyle, nullptr);
    const std::string reserved2 = "SELECT Reserved2 IS NULL FROM \"Default\" WHERE TAVRIK_ID=";
    EXPECT_EQ(Query(kCorrectionFileName, reserved2 + std::to_string(unlabelled)), "1");
    EXPECT_EQ(Query(kCorrectionFileName, reserved2 + std::to_string(line)), "1");
    EXPECT_EQ(Query(kCorrectionFileName, reserved2 + std::to_string(labelled)), "0");

    label.text.assign(70000, 'x');
    EXPECT_EQ(AddCorrection(kKindPoint, "BOYCAN", &label), 0) << "a label too long for its blob is refused";
    // An empty style name and the kind 0 are refused, each with id 0.
    EXPECT_EQ(AddCorrection(kKindPoint, "", nullptr), 0);
    EXPECT_EQ(AddCorrection(0, "BOYCAN", nullptr), 0);

    ClearCorrectionList();
    ASSERT_TRUE(EnsureCorrectionListLoaded(false));
    // Three rows: the refused additions left nothing in the file, and without groups there are no
    // headers.
    ASSERT_EQ(g_correctionRecords.records.size(), 3u);
    ASSERT_NE(g_correctionRecords.Find(labelled)->labelStyle, nullptr);
    EXPECT_EQ(g_correctionRecords.Find(labelled)->labelStyle->text, "2号浮");
    EXPECT_EQ(g_correctionRecords.Find(unlabelled)->labelStyle, nullptr);
}

TEST_F(OverlayStoreTest, GroupsGetHeaderRowsInByteOrderWithUngroupedLast)
{
    // Created with b before a, so the order of creation differs from the order of the group names.
    const std::int32_t b = AddCorrection(kKindLine, "s", nullptr);
    const std::int32_t a = AddCorrection(kKindLine, "s", nullptr);
    const std::int32_t none = AddCorrection(kKindLine, "s", nullptr);
    ASSERT_TRUE(SetCorrectionMinScale({a, none}, 50000));
    ClearCorrectionList();
    ASSERT_TRUE(EnsureCorrectionListLoaded(false));
    for (const auto& record : g_correctionRecords.records) EXPECT_FALSE(record->isGroupHeader) << "no group, no header";
    EXPECT_EQ(g_correctionRecords.Find(a)->minScale, 50000);

    ASSERT_TRUE(SetCorrectionGroup({b}, "b"));
    ASSERT_TRUE(SetCorrectionGroup({a}, "a"));
    // The columns: style name in Name, kind in PRIM, minimum scale in Json, group in Reserved1.
    EXPECT_EQ(Query(kCorrectionFileName, "SELECT Name || '|' || PRIM || '|' || Json || '|' || Reserved1 FROM "
                                         "\"Default\" WHERE TAVRIK_ID=" + std::to_string(a)),
              "s|2|50000|a");
    ClearCorrectionList();
    ASSERT_TRUE(EnsureCorrectionListLoaded(false));
    std::vector<std::pair<std::int32_t, std::string>> shown;
    for (const auto& r : g_correctionRecords.records) shown.emplace_back(r->id, r->isGroupHeader ? r->styleName : "");
    // Headers are numbered -1, -2, -3 from the top and carry the group's name in styleName. Each
    // stands before its members, and the ungrouped corrections come last under a header of their
    // own.
    const std::vector<std::pair<std::int32_t, std::string>> expected = {{-1, "a"}, {a, ""},      {-2, "b"},
                                                                        {b, ""},   {-3, "未分组"}, {none, ""}};
    EXPECT_EQ(shown, expected);

    // Deleting the only member of a group leaves its header until the module regroups.
    ASSERT_TRUE(DeleteCorrections({a}));
    EXPECT_EQ(g_correctionRecords.records[0]->id, -1);
    RegroupCorrections();
    EXPECT_EQ(g_correctionRecords.records[0]->styleName, "b");
    // Header ids are given afresh at each regrouping: group b had -2 and now has -1, so a header's
    // id must not be kept across one.
    EXPECT_EQ(g_correctionRecords.records[0]->id, -1);
    // Two headers and the two corrections that are left.
    EXPECT_EQ(g_correctionRecords.records.size(), 4u);
}

TEST_F(OverlayStoreTest, RestylingChecksKindsAndKeepsOrDropsLabels)
{
    PointLabelStyle label;
    label.text = "A";
    const std::int32_t p1 = AddCorrection(kKindPoint, "old", &label);
    label.text = "B";
    const std::int32_t p2 = AddCorrection(kKindPoint, "old", &label);
    const std::int32_t line = AddCorrection(kKindLine, "old", nullptr);

    // One correction of another kind stops the whole change, so the point keeps its old style too.
    EXPECT_FALSE(RestyleCorrections({p1, line}, kKindPoint, "new", nullptr));
    EXPECT_EQ(g_correctionRecords.Find(p1)->styleName, "old");

    PointLabelStyle other;
    other.text = "C";
    // With more than one point in the set the label passed in is ignored, and only the style name
    // changes.
    ASSERT_TRUE(RestyleCorrections({p1, p2}, kKindPoint, "new", &other));
    EXPECT_EQ(g_correctionRecords.Find(p1)->labelStyle->text, "A") << "two points keep their labels";
    EXPECT_EQ(g_correctionRecords.Find(p2)->styleName, "new");

    PointLabelStyle emptyText;
    // For a single point the label passed in does replace the old one, and an empty text removes
    // it.
    ASSERT_TRUE(RestyleCorrections({p1}, kKindPoint, "new", &emptyText));
    EXPECT_EQ(g_correctionRecords.Find(p1)->labelStyle, nullptr);
    // Loads from the file, to show that the removed and the kept label were both written.
    ClearCorrectionList();
    ASSERT_TRUE(EnsureCorrectionListLoaded(false));
    EXPECT_EQ(g_correctionRecords.Find(p1)->labelStyle, nullptr);
    EXPECT_EQ(g_correctionRecords.Find(p2)->labelStyle->text, "B");
}

TEST_F(OverlayStoreTest, CorrectionGeometryAndMoves)
{
    const std::int32_t a = AddCorrection(kKindLine, "s", nullptr);
    const std::int32_t b = AddCorrection(kKindLine, "s", nullptr);
    ASSERT_TRUE(SaveCorrectionGeometry(b, {{5, 5}, {-5, 7}}));
    // The box is lowest x, lowest y, highest x, highest y: x runs from -5 to 5 and y from 5 to 7.
    EXPECT_EQ(g_correctionRecords.Find(b)->box, (IntRect{-5, 5, 5, 7}));
    EXPECT_TRUE(MoveCorrection(a, 0)) << "the lowest OrderNumber moves up to nowhere";
    EXPECT_EQ(GetCorrectionAt(0)->id, a);
    EXPECT_TRUE(MoveCorrection(a, 1));
    EXPECT_EQ(GetCorrectionAt(0)->id, b);
    // The order number changes along with the position, so b now has the lowest.
    EXPECT_EQ(GetCorrectionAt(0)->orderNumber, 1);
    // With two corrections the valid positions are 0 and 1; outside them the answer is null.
    EXPECT_EQ(GetCorrectionAt(2), nullptr);
    EXPECT_EQ(GetCorrectionAt(-1), nullptr);
    EXPECT_FALSE(SaveCorrectionGeometry(12345, {}));
}

}  // namespace
}  // namespace Tavrik::test
