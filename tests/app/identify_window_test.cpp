// Identify driven as the user drives it: with the chart module's identify mode on, a tap on the
// real chart window over the converted NOAA cell US4MD81M opens the identify dialog with the
// objects under the pointer, and a right-button box with the objects inside it; both lists are
// what ogrinfo -spat lists there in the S-57 cell with its updates. Escape on the chart leaves the
// query as it is.
#include <QLabel>

#include <functional>
#include <set>

#include "app/dialogs/dlg_identify.h"
#include "editing/identify_search.h"
#include "editing/object_filter.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/update_and_redraw.h"
#include "portrayal/view/world_coordinates.h"
#include "store/chart_library.h"
#include "store/s57_dictionary.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/noaa_harbour.h"
#include "tests/editing/real_cells_fixture.h"

namespace Tavrik::test {
namespace {

using Listed = std::set<std::pair<std::string, FeatureKey>>;

// The objects of the dialog's object rows, less the meta objects (see OgrObjects).
Listed DialogObjects(const CDlgIdentify& dialog)
{
    Listed listed;
    for (const IdentifyRow& row : dialog.Rows()) {
        const S57ClassDef* definition = g_dictionary.FindClass(row.classCode);
        if (row.objectRow && definition != nullptr && definition->acronym.rfind("M_", 0) != 0)
            listed.insert({definition->acronym, row.key});
    }
    return listed;
}

// What ogrinfo lists in a world box of the cell, less what identify leaves out on purpose: the
// classes of the default object-class filter (land and depth areas, magnetic variation) and the
// meta objects, most of which the converter keeps out of what a search finds.
Listed OgrObjects(const IntRect& box)
{
    double west = 0, south = 0, east = 0, north = 0;
    GetProjection().Inverse(box.minX / 100.0, box.minY / 100.0, west, south);
    GetProjection().Inverse(box.maxX / 100.0, box.maxY / 100.0, east, north);
    const ObjectFilterRule filter(*NormalizedObjectFilter(""));
    Listed listed;
    for (const auto& [key, feature] : TavrikTest::OgrFeaturesInBox(TavrikTest::NoaaCell(), west, south, east, north)) {
        const std::int32_t code = g_dictionary.ClassCode(feature.layer);
        if (feature.layer.rfind("M_", 0) == 0 || (filter.IsFilteredOut(code, 1) && filter.IsFilteredOut(code, 3)))
            continue;
        listed.insert({feature.layer, key});
    }
    return listed;
}

class IdentifyWindowTest : public NoaaHarbourWindowTest {
protected:
    void SetUp() override
    {
        NoaaHarbourWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        View().activeModule = 0;
        View().identifyMode = true;
    }

    // The world rectangle of a tap at a client point, as the window computes it.
    IntRect TapBox(const QPoint& at)
    {
        double x = 0, y = 0;
        View().ScreenToWorld(at.x(), at.y(), x, y);
        const IntPoint p = WorldToFixed(x, y);
        const double t = IdentifyToleranceFor(g_pixelSizeMm, View().chart.transform.resolution);
        return {static_cast<std::int32_t>(p.x - t), static_cast<std::int32_t>(p.y - t),
                static_cast<std::int32_t>(p.x + t), static_cast<std::int32_t>(p.y + t)};
    }
    IntRect ClientBox(const QPoint& a, const QPoint& b)
    {
        WorldPoint wa, wb;
        View().ScreenToWorld(a.x(), a.y(), wa.x, wa.y);
        View().ScreenToWorld(b.x(), b.y(), wb.x, wb.y);
        const IntPoint p = WorldToFixed(wa.x, wa.y);
        const IntPoint q = WorldToFixed(wb.x, wb.y);
        return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    }
};

TEST_F(IdentifyWindowTest, ATapAndABoxListWhatOgrinfoListsThere)
{
    if (OgrObjects(TapBox(View().rect().center())).empty() && OgrObjects(ClientBox({0, 0}, {400, 400})).empty())
        GTEST_SKIP() << "ogrinfo is not installed";
    std::size_t compared = 0;
    const QPoint taps[] = {View().rect().center(), {200, 150}, {420, 330}, {300, 500}, {650, 250}};
    for (const QPoint& at : taps) {
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        // The toolkit tells a tap from a double tap only once the double-tap time has passed.
        QTest::qWait(700);
        ASSERT_NE(View().identifyDialog, nullptr);
        EXPECT_TRUE(View().identifyDialog->isVisible());
        const Listed expected = OgrObjects(TapBox(at));
        EXPECT_EQ(DialogObjects(*View().identifyDialog), expected) << at.x() << "," << at.y();
        compared += expected.size();
    }
    const QPoint corners[][2] = {{{100, 100}, {260, 220}}, {{500, 300}, {380, 420}}};
    for (const auto& corner : corners) {
        QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, corner[0]);
        QTest::mouseMove(&View(), corner[1]);
        QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, corner[1]);
        const Listed expected = OgrObjects(ClientBox(corner[0], corner[1]));
        EXPECT_EQ(DialogObjects(*View().identifyDialog), expected);
        compared += expected.size();
    }
    EXPECT_GT(compared, 10u);
    // Escape on the chart changes nothing: the dialog, the results and identify mode stay.
    const std::size_t results = View().identifyResults.size();
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_TRUE(View().identifyDialog->isVisible());
    EXPECT_TRUE(View().identifyMode);
    EXPECT_EQ(View().identifyResults.size(), results);
    // Closing the dialog ends the query and switches identify off.
    View().identifyDialog->reject();
    EXPECT_FALSE(View().identifyMode);
    EXPECT_TRUE(View().identifyResults.empty());
}

// The first query of a run, a tap or a box, with no filter stored yet, leaves out the default
// classes (depth areas and the meta objects under every tap of the harbour) as later ones do.
TEST_F(IdentifyWindowTest, TheFirstQueryAppliesTheDefaultFilter)
{
    const auto defaultClassesListed = [this] {
        std::set<std::string> listed;
        for (const IdentifyRow& row : View().identifyDialog->Rows()) {
            const S57ClassDef* definition = g_dictionary.FindClass(row.classCode);
            if (!row.objectRow || definition == nullptr) continue;
            for (const char* name : kDefaultFilteredClasses)
                if (definition->acronym == name) listed.insert(name);
        }
        return listed;
    };
    const QPoint at = View().rect().center();
    const auto tap = [this, at] {
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(700);
    };
    const auto box = [this, at] {
        QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, at - QPoint(30, 30));
        QTest::mouseMove(&View(), at + QPoint(30, 30));
        QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, at + QPoint(30, 30));
    };
    const std::function<void()> firstQueries[] = {tap, box};
    for (const std::function<void()>& first : firstQueries) {
        // As the program starts: no dialog made yet, no filter stored.
        delete View().identifyDialog;
        View().identifyDialog = nullptr;
        g_configDb.SetConfigText(kObjectFilterKey, "");
        View().identifyMode = true;
        for (const std::function<void()>& query : {first, first}) {
            query();
            ASSERT_NE(View().identifyDialog, nullptr);
            EXPECT_FALSE(View().identifyDialog->Rows().empty());
            EXPECT_EQ(defaultClassesListed(), std::set<std::string>{});
        }
    }
    View().identifyDialog->reject();
}

}  // namespace
}  // namespace Tavrik::test
