// Identify over an auxiliary chart: the class name from the layer's table name, one hit per row
// near the tap with its numeric and boolean fields as attributes, nothing outside the chart's
// extent; and the bar splitting that names the layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/shape_ref.h"
#include "editing/identify_ode_hits.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "tests/support/temp_folder.h"

namespace {

using Tavrik::IntPoint;

TEST(IdentifyOdeHits, SplitBarTrimsAndDropsEmptyPieces)
{
    std::vector<std::string> pieces;
    EXPECT_EQ(SplitBar(" a |\tb c\n||  ", pieces), 2);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(SplitBar("", pieces), 0);
    // Table names are in the ANSI code page.
    EXPECT_EQ(OdeLayerClassName(Tavrik::WideToUtf8(u"码头", Tavrik::kCodePageAnsi) + "_line"), u"码头");
    EXPECT_EQ(OdeLayerClassName("buoys"), u"buoys");
    EXPECT_EQ(OdeLayerClassName("_area"), u"area");
    EXPECT_EQ(OdeLayerClassName(" _ "), Tavrik::FromUtf8(kUnknownLayerName));
}

TEST(IdentifyOdeHits, EachRowNearTheTapIsAHitWithItsFields)
{
    Tavrik::test::TempFolder folder;
    Tavrik::DataSource source;
    ASSERT_TRUE(source.Create(folder.File("harbour.ode")));
    Tavrik::FieldSet fields;
    ASSERT_TRUE(fields.Add("DEPTH", Tavrik::kFieldDouble));
    ASSERT_TRUE(fields.Add("COUNT", Tavrik::kFieldInt32));
    ASSERT_TRUE(fields.Add("LIT", Tavrik::kFieldBool));
    ASSERT_TRUE(fields.Add("NAME", Tavrik::kFieldText));
    Tavrik::DataLayer* marks = source.CreateLayer("marks_point", fields, Tavrik::kLayerPoint);
    ASSERT_NE(marks, nullptr);
    for (const auto& [x, depth] : std::vector<std::pair<std::int32_t, double>>{{1000, 12.25}, {1010, 3.0}, {9000, 1}}) {
        const IntPoint at{x, 2000};
        Tavrik::ShapeRef shape;
        shape.kind = 1;
        shape.points = &at;
        shape.pointCount = 1;
        ASSERT_TRUE(marks->BeginInsert());
        ASSERT_TRUE(marks->SetGeometry(shape));
        ASSERT_TRUE(marks->SetDouble(0, depth));
        ASSERT_TRUE(marks->SetInt(1, x / 10));
        ASSERT_TRUE(marks->SetBool(2, x == 1000));
        ASSERT_TRUE(marks->SetText(3, "mark"));
        ASSERT_GT(marks->WriteRow(), 0);
    }
    std::vector<IdentifyHit> hits;
    CollectOdeHits(source, "harbour", {1005, 2000}, 20, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].className, u"marks");
    EXPECT_EQ(hits[0].dataset, "harbour");
    EXPECT_EQ(hits[0].kind, Tavrik::kLayerPoint);
    const std::map<std::u16string, std::string> first = {{u"DEPTH", "12.25"}, {u"COUNT", "100"}, {u"LIT", "1"}};
    EXPECT_EQ(hits[0].attributes, first);
    EXPECT_EQ(hits[1].attributes.at(u"LIT"), "0");
    // Outside the chart's extent nothing is searched.
    hits.clear();
    CollectOdeHits(source, "harbour", {50000, 2000}, 20, hits);
    EXPECT_TRUE(hits.empty());
    source.Close();
}

}  // namespace
