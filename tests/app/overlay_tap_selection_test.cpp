// The chart window's taps and boxes in the corrections module, clicked as a user clicks: a tap
// that adds no vertex selects the corrections under it instead (Ctrl adds to the selection, a
// tap on open water clears it), and while a correction is edited a right-button box selects its
// vertices and shows the last one in the coordinate editor.
#include "app/panel/correction_list.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/edit_window_fixture.h"

namespace Tavrik::test {
namespace {

class OverlayTapSelectionTest : public EditWindowTest {
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(EnsureCorrectionListLoaded(true));
        View().topModule.OnTab(CMuTop::kCorrections);
        ASSERT_EQ(View().activeModule, 1);
    }

    void TearDown() override
    {
        if (!made_.empty()) WithRenderThreadPaused([this] { DeleteCorrections(made_); });
        EditWindowTest::TearDown();
    }

    // A stored correction through the given client pixels.
    std::int32_t Make(std::uint8_t kind, const std::vector<QPoint>& pixels)
    {
        std::vector<IntPoint> points;
        for (const QPoint& at : pixels) {
            const WorldPoint p = World(at);
            points.push_back(WorldToFixed(p.x, p.y));
        }
        const std::int32_t id = AddCorrection(kind, kind == 1 ? "默认符号" : "默认面", nullptr);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(SaveCorrectionGeometry(id, points));
        made_.insert(id);
        return id;
    }

    const std::set<std::int32_t>& Selected()
    {
        auto* list = dynamic_cast<CCorrectionList*>(View().host.FindView(kCorrectionListId));
        EXPECT_NE(list, nullptr);
        static const std::set<std::int32_t> none;
        return list != nullptr ? list->Model().selection.Ids() : none;
    }

    void CtrlTap(const QPoint& at)
    {
        MoveTo(at);
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::qWait(700);
    }

private:
    std::set<std::int32_t> made_;
};

TEST_F(OverlayTapSelectionTest, ATapThatAddsNoVertexSelectsTheCorrectionsUnderIt)
{
    const QPoint centre = ChartCentre();
    const QPoint pointAt = centre + QPoint(90, 0);
    const QPoint water = centre + QPoint(0, 90);
    ASSERT_TRUE(Inside(pointAt) && Inside(water) && Inside(centre - QPoint(40, 40)));
    const std::int32_t area = Make(3, {centre + QPoint(-40, -40), centre + QPoint(40, -40), centre + QPoint(40, 40),
                                       centre + QPoint(-40, 40)});
    const std::int32_t point = Make(1, {pointAt});
    ASSERT_FALSE(g_geometryEditState.active);

    Tap(centre);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area})) << "inside the area";
    // 1.5 mm off the point still hits it.
    Tap(pointAt + QPoint(static_cast<int>(1.2 / g_pixelSizeMm), 0));
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{point}));
    CtrlTap(centre);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area, point})) << "Ctrl adds";
    CtrlTap(pointAt);
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area})) << "Ctrl takes a selected one out";
    Tap(water);
    EXPECT_TRUE(Selected().empty()) << "a tap on open water clears the selection";
    EXPECT_TRUE(g_correctionRecords.Find(area)->vertices.size() == 4 && g_correctionRecords.Find(point)->vertices.size() == 1)
        << "no vertex was added";

    // A right-button box over both selects both.
    QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, centre - QPoint(60, 60));
    QTest::mouseMove(&View(), pointAt + QPoint(20, 60));
    QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, pointAt + QPoint(20, 60));
    EXPECT_EQ(Selected(), (std::set<std::int32_t>{area, point}));
}

TEST_F(OverlayTapSelectionTest, WhileACorrectionIsEditedABoxSelectsItsVerticesAndShowsTheLast)
{
    const QPoint centre = ChartCentre();
    const std::vector<QPoint> pixels = {centre + QPoint(-80, 0), centre + QPoint(-20, 10), centre + QPoint(40, -10),
                                        centre + QPoint(90, 0)};
    for (const QPoint& at : pixels) ASSERT_TRUE(Inside(at));
    const std::int32_t line = Make(2, pixels);
    std::vector<WorldPoint> vertices;
    for (const IntPoint& p : g_correctionRecords.Find(line)->vertices) vertices.push_back({p.x / 100.0, p.y / 100.0});
    StartEdit(1, line, 2, vertices);

    const QPoint from = pixels[1] - QPoint(15, 25), to = pixels[2] + QPoint(15, 25);
    QTest::mousePress(&View(), Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(&View(), to);
    QTest::mouseRelease(&View(), Qt::RightButton, Qt::NoModifier, to);
    EXPECT_EQ(g_geometryEditState.selectedRows, (std::set<std::int32_t>{1, 2}));
    EXPECT_EQ(g_geometryEditState.currentVertex, 2);
    const QString lon = g_objEditor->lonEdit->text(), lat = g_objEditor->latEdit->text();
    g_objEditor->ShowVertex(2);
    EXPECT_EQ(g_objEditor->lonEdit->text(), lon);
    EXPECT_EQ(g_objEditor->latEdit->text(), lat);
    g_objEditor->ShowVertex(0);
    EXPECT_NE(g_objEditor->lonEdit->text(), lon) << "the fields showed the last vertex of the box";

    // Idle, a tap off the line adds nothing and clears the vertex selection.
    Tap(centre + QPoint(0, 80));
    EXPECT_TRUE(g_geometryEditState.selectedRows.empty());
    EXPECT_EQ(g_geometryEditState.vertices.size(), 4u);
}

}  // namespace
}  // namespace Tavrik::test
