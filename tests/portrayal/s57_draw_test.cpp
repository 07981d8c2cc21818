// The draw list's edge table and instruction-list interning, the feature display filter and the
// bounded text formatter.
#include "portrayal/draw_lists/s57_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/labels/format_text256.h"
#include "presentation/display_settings.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

using testing::CurrentFeatureMaker;
using testing::kFirstRun;
using testing::kRunStep;

// Each call builds a separate object, and lists of the same width compare equal, so the tests
// below can tell a list's identity from its content.
std::unique_ptr<InstList> LineList(std::uint8_t width) {
    auto line = std::make_unique<InstLS>();
    line->width = width;
    return std::make_unique<InstList>(MakeInstList(std::move(line)));
}

TEST(S57DrawEdges, HigherOrEqualPriorityTakesTheEdge) {
    S57Draw draw;
    const auto a = LineList(1);
    const auto b = LineList(2);
    // The unique_ptrs a and b keep ownership; the edge table only borrows the raw pointers, so
    // both lists must outlive the records that name them.
    EXPECT_TRUE(draw.AddItem(40, 16, 0, 0, 5, a.get(), 100));
    EXPECT_FALSE(draw.AddItem(40, 24, 1, 1, 3, b.get(), 200));  // lower priority: refused
    EXPECT_EQ(draw.Edges().at(40).instructions, a.get());
    EXPECT_TRUE(draw.AddItem(40, 24, 1, 1, 5, b.get(), 200));   // equal: the last one wins
    const S57Draw::EdgeRecord& edge = draw.Edges().at(40);
    EXPECT_EQ(edge.instructions, b.get());
    EXPECT_EQ(edge.recordOffset, 200);
    EXPECT_EQ(edge.areaFlag, 1);
    EXPECT_EQ(edge.reversed, 1);
    EXPECT_EQ(edge.runLength, 16);  // the run itself stays as first recorded
    draw.Reset();
    EXPECT_TRUE(draw.Edges().empty());
}

TEST(S57DrawEdges, FeatureEdgesSkipMaskedAndDataLimitEdges) {
    testing::ShippedPresentation shipped;  // the dictionary of the feature maker
    if (!shipped.Ready()) GTEST_SKIP() << "the shipped presentation library or dictionary was not built";
    CurrentFeatureMaker maker;
    maker.Make({}, nullptr, {0x10, 0x30, 0x00, 0x20}, {0x80, 0x40, 0x10, 0x21});
    S57Draw draw;
    const auto list = LineList(1);
    EXPECT_TRUE(draw.AddFeatureEdges(2, 0, 3, list.get(), 0));
    // The first argument 2 keeps edges 2 and 3, whose values in the first list, 0x00 and 0x20,
    // lack the 0x10 that edges 0 and 1 carry. Edge n is keyed by kFirstRun + n * kRunStep.
    ASSERT_EQ(draw.Edges().size(), 2u);
    EXPECT_EQ(draw.Edges().at(kFirstRun + 2 * kRunStep).reversed, 0);
    EXPECT_EQ(draw.Edges().at(kFirstRun + 3 * kRunStep).reversed, 1);
    // Without this reset edge 2 would stay in the table, and the next call would leave edges 1, 2
    // and 3 instead of two.
    draw.Reset();
    EXPECT_TRUE(draw.AddFeatureEdges(3, 1, 3, list.get(), 0));
    ASSERT_EQ(draw.Edges().size(), 2u);  // edges 1 (0x40 alone is drawn) and 3
    EXPECT_EQ(draw.Edges().count(kFirstRun + kRunStep), 1u);
    EXPECT_EQ(draw.Edges().at(kFirstRun + 3 * kRunStep).areaFlag, 1);
    // The result speaks for this call alone: it is false although the table still holds the two
    // edges added before.
    EXPECT_FALSE(draw.AddFeatureEdges(1, 0, 3, list.get(), 0));
    maker.Make({}, nullptr, {0x10, 0x10}, {});
    draw.Reset();
    EXPECT_FALSE(draw.AddFeatureEdges(2, 0, 3, list.get(), 0));
}

// Run under AddressSanitizer: every list handed over is freed exactly once, at Reset or with
// the draw list, including lists equal to one interned before them.
TEST(S57DrawInterning, OwnsEveryListGivenOnceAndFindsEqualOnes) {
    S57Draw draw;
    auto first = LineList(2);
    // The move leaves first empty, so the list is now reachable only through the returned pointer,
    // which is valid until Reset.
    const InstList* interned = draw.InternInstructionList(std::move(first));
    ASSERT_NE(interned, nullptr);
    EXPECT_EQ(draw.FindInstructionList(*LineList(2)), interned);
    EXPECT_EQ(draw.FindInstructionList(*LineList(3)), nullptr);

    // An equal list, already registered with an edge, is kept alive, not swapped or freed.
    auto equal = LineList(2);
    const InstList* given = equal.get();
    // The edge record takes the raw pointer before ownership is handed over. If interning then
    // dropped the duplicate in favour of the earlier list, this record would dangle.
    EXPECT_TRUE(draw.AddItem(8, 16, 0, 0, 1, given, 0));
    EXPECT_EQ(draw.InternInstructionList(std::move(equal)), given);
    EXPECT_EQ(draw.InternedCount(), 1u);
    EXPECT_EQ(draw.FindInstructionList(*LineList(2)), interned);
    EXPECT_EQ(draw.Edges().at(8).instructions->size(), 1u);  // readable: not freed

    draw.InternInstructionList(LineList(4));
    EXPECT_EQ(draw.InternedCount(), 2u);
    // From here interned and given point to freed lists, so the checks below look up by content
    // and never dereference them.
    draw.Reset();
    EXPECT_EQ(draw.InternedCount(), 0u);
    EXPECT_EQ(draw.FindInstructionList(*LineList(2)), nullptr);
    draw.InternInstructionList(LineList(5));  // freed by the destructor
    EXPECT_EQ(draw.InternInstructionList(nullptr), nullptr);
}

struct VisibilityCase {
    std::uint8_t setting;
    double scale;
    std::uint8_t category;
    // 0 sets no limit, so even scale 1e9 shows the feature, while -1 hides it even at scale 10.
    std::int32_t scaleMinimum;
    std::int32_t group;
    bool visible;
};

TEST(FeatureVisibility, ScaleCategoryAndViewingGroup) {
    // These settings are globals shared with other tests in the process, so they are saved here
    // and put back at the end.
    const std::uint8_t savedCategory = g_displaySettings.displayCategory;
    const double savedScale = g_cellScale;
    const auto savedGroups = g_displaySettings.viewingGroups;
    g_displaySettings.viewingGroups[90001] = false;
    g_displaySettings.viewingGroups[90002] = true;
    // With a minimum of 50000, scale 50000.8 still shows and 50001.5 does not, so the limit has a
    // small tolerance. Group 90003 gets no switch above and is expected to show, like group 0.
    const VisibilityCase cases[] = {
        {2, 50000.8, 1, 50000, 0, true},  {2, 50001.5, 1, 50000, 0, false}, {2, 1e9, 1, 0, 0, true},
        {2, 10, 1, -1, 0, false},         {2, 10, 4, 0, 0, true},           {2, 10, 3, 0, 0, false},
        {2, 10, 0, 0, 0, false},          {3, 10, 3, 0, 0, true},           {1, 10, 2, 0, 0, false},
        {1, 10, 1, 0, 0, true},           {2, 10, 1, 0, 90001, false},      {2, 10, 1, 0, 90002, true},
        {2, 10, 1, 0, 90003, true},
    };
    for (const VisibilityCase& c : cases) {
        g_displaySettings.displayCategory = c.setting;
        g_cellScale = c.scale;
        // EXPECT lets the loop go on after a failure, so the restoring lines below are still
        // reached. The int casts print the byte values as numbers, not characters.
        EXPECT_EQ(IsFeatureVisible(c.category, c.scaleMinimum, c.group), c.visible)
            << "setting " << int(c.setting) << " scale " << c.scale << " category " << int(c.category) << " min "
            << c.scaleMinimum << " group " << c.group;
    }
    g_displaySettings.displayCategory = savedCategory;
    g_displaySettings.viewingGroups = savedGroups;
    g_cellScale = savedScale;
}

TEST(FormatText256, WritesWithinTheBoundOrRefuses) {
    char buffer[256];
    EXPECT_EQ(FormatText256(buffer, "%.1fs", 2.5), 4);
    EXPECT_STREQ(buffer, "2.5s");
    // 255 characters and the terminator fill the buffer exactly; the returned length leaves the
    // terminator out.
    EXPECT_EQ(FormatText256(buffer, "%s", std::string(255, 'x').c_str()), 255);
    // Text that is too long is not cut short: the call returns -1 and empties the buffer, which
    // held 255 characters from the call before.
    EXPECT_EQ(FormatText256(buffer, "%s", std::string(300, 'x').c_str()), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FormatText256(buffer, "%.0fm", 1e300), -1);  // 301 digits
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace Tavrik
