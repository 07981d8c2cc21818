// The identify dialog over the converted NOAA cell US4MD81M (with its updates): the objects it
// lists for ten taps and ten dragged boxes are the objects that ogrinfo -spat lists for the same
// places in the S-57 cell, by class and record identity. The differences are the ones the
// program means to make, each named where it is allowed for.
#include <gtest/gtest.h>

#include <QLabel>

#include <set>
#include <string>

#include "app/dialogs/dlg_identify.h"
#include "editing/identify_collect.h"
#include "editing/object_filter.h"
#include "portrayal/view/chart.h"
#include "store/s57_dictionary.h"
#include "store/workspace_link.h"
#include "tests/editing/real_cells_fixture.h"
#include "tests/support/widgets_application.h"

namespace {

using namespace TavrikTest;
using Tavrik::FeatureKey;
using Tavrik::IntPoint;
using Tavrik::IntRect;

[[maybe_unused]] const auto* const kWidgets = Tavrik::testing::RegisterWidgetsEnvironment();

struct Listed {
    std::string acronym;
    FeatureKey key;
    friend auto operator<=>(const Listed&, const Listed&) = default;
};

std::string Acronym(std::int32_t classCode)
{
    const Tavrik::S57ClassDef* definition = Tavrik::g_dictionary.FindClass(classCode);
    return definition != nullptr ? definition->acronym : std::string();
}

class IdentifyDialogRealCells : public RealCells {
protected:
    // A test that started the engine leaves its workspace link behind, and that session lists no
    // cell of this folder: the cells are read here as a data folder filled by hand.
    void SetUp() override
    {
        previousLink_ = Tavrik::GetWorkspaceLink();
        Tavrik::SetWorkspaceLink(nullptr);
        RealCells::SetUp();
    }
    void TearDown() override
    {
        RealCells::TearDown();
        Tavrik::SetWorkspaceLink(previousLink_);
        // Back to the program's own settings and folder, for the tests that start the engine.
        Session().UseStorage(nullptr, "", "");
    }

    // The objects of the dialog's object rows after a query, and the objects ogrinfo lists in the
    // box, less those the program leaves out on purpose.
    void Compare(const std::vector<IdentifyHit>& hits, const IntRect& box, std::size_t& compared)
    {
        Tavrik::Chart chart;
        Tavrik::CDlgIdentify dialog(nullptr, chart);
        std::vector<IdentifyHit> shown = hits;
        dialog.QueryObjects(&shown, box);
        std::set<Listed> listed;
        for (const IdentifyRow& row : dialog.Rows()) {
            if (row.objectRow) listed.insert({Acronym(row.classCode), row.key});
        }
        const ObjectFilterRule filter(*NormalizedObjectFilter(""));
        std::set<Listed> expected;
        std::set<Listed> optional;
        for (const auto& [key, feature] : OgrFeatures("US4MD81M", box)) {
            // The default object-class filter leaves land and depth areas, magnetic variation and
            // the coverage, quality and navigational-system meta objects out of every result.
            const std::int32_t code = Tavrik::g_dictionary.ClassCode(feature.layer);
            if (filter.IsFilteredOut(code, 1) && filter.IsFilteredOut(code, 2) && filter.IsFilteredOut(code, 3))
                continue;
            // The converter keeps most other meta objects out of what a search can find (they
            // describe the cell, not the sea): they may be listed or not.
            (feature.layer.rfind("M_", 0) == 0 ? optional : expected).insert({feature.layer, key});
        }
        std::set<Listed> extra;
        for (const Listed& object : listed) {
            if (expected.count(object) == 0 && optional.count(object) == 0) extra.insert(object);
        }
        std::set<Listed> missing;
        for (const Listed& object : expected) {
            if (listed.count(object) == 0) missing.insert(object);
        }
        EXPECT_TRUE(extra.empty()) << extra.size() << " listed objects ogrinfo does not list, e.g. " << extra.begin()->acronym;
        EXPECT_TRUE(missing.empty()) << missing.size() << " objects ogrinfo lists are missing, e.g. " << missing.begin()->acronym;
        compared += expected.size();
        if (!hits.empty()) {
            EXPECT_EQ(dialog.messageLabel->text().toStdString(),
                      "[US4MD81M]共查询到 [" + std::to_string(hits.size()) + "] 个物标");
        }
    }

    Tavrik::WorkspaceLink* previousLink_ = nullptr;
};

TEST_F(IdentifyDialogRealCells, TenTapsAndTenBoxesListWhatOgrinfoListsThere)
{
    if (OgrFeatures("US4MD81M", Extent("US4MD81M")).empty()) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string filter = *NormalizedObjectFilter("");
    const IntRect extent = Extent("US4MD81M");
    const double width = extent.maxX - extent.minX;
    const double height = extent.maxY - extent.minY;
    std::size_t compared = 0;
    // Places spread over the cell: harbour, channel, shore and open water.
    const double places[10][2] = {{0.5, 0.5},  {0.25, 0.7}, {0.8, 0.2}, {0.33, 0.33}, {0.66, 0.8},
                                  {0.1, 0.9},  {0.9, 0.1},  {0.45, 0.55}, {0.7, 0.4}, {0.2, 0.15}};
    // A tap: 1 mm at 1:20,000 around the point, the rectangle the query also searches.
    const double tolerance = 2000;
    for (const auto& place : places) {
        const IntPoint at{static_cast<std::int32_t>(extent.minX + place[0] * width),
                          static_cast<std::int32_t>(extent.minY + place[1] * height)};
        SCOPED_TRACE("tap at " + std::to_string(place[0]) + "," + std::to_string(place[1]));
        std::vector<IdentifyHit> hits;
        const IntRect box = CollectHitsAtPoint(library_, Only("US4MD81M"), at, tolerance, filter, hits);
        Compare(hits, box, compared);
    }
    for (const auto& place : places) {
        const std::int32_t half = 40000;  // an 800 m box
        const IntRect box{static_cast<std::int32_t>(extent.minX + place[0] * width) - half,
                          static_cast<std::int32_t>(extent.minY + place[1] * height) - half,
                          static_cast<std::int32_t>(extent.minX + place[0] * width) + half,
                          static_cast<std::int32_t>(extent.minY + place[1] * height) + half};
        SCOPED_TRACE("box at " + std::to_string(place[0]) + "," + std::to_string(place[1]));
        std::vector<IdentifyHit> hits;
        CollectHitsInBox(library_, Only("US4MD81M"), box, filter, hits);
        Compare(hits, box, compared);
    }
    EXPECT_GT(compared, 30u);
}

}  // namespace
