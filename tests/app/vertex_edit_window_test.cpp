// Vertex editing driven as the user drives it, over the converted NOAA cell US4MD81M: with a
// correction line under edit and the coordinate editor shown, a left-button drag of one of its
// vertices towards a charted vertex snaps onto that vertex (the markers show in the grabbed
// window) and stores it there; a drag that ends away from every chart edge stores the pointer's
// own position; a press and release without a move stores nothing. In append mode the edge to
// the cursor carries its bearing-and-distance label. The measuring tool snaps to the same chart
// vertices once its "开启捕捉" is ticked.
#include <cmath>
#include <optional>

#include <QAbstractButton>

#include "app/dialogs/dlg_measure.h"
#include "core/code_page.h"
#include "editing/vertex_snap_index.h"
#include "overlays/correction_store.h"
#include "overlays/overlay_records.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/world_coordinates.h"
#include "tests/app/edit_window_fixture.h"

namespace Tavrik::test {
namespace {

constexpr char kCell[] = "US4MD81M";

double Length(const IntPoint& a, const IntPoint& b)
{
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// Distance of `c` from the segment a-b, all in world hundredths.
double FromSegment(const IntPoint& c, const IntPoint& a, const IntPoint& b)
{
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double squared = dx * dx + dy * dy;
    const double t = squared == 0 ? 0 : std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / squared, 0.0, 1.0);
    return std::hypot(c.x - (a.x + t * dx), c.y - (a.y + t * dy));
}

WorldPoint ToWorld(const IntPoint& p) { return {p.x / 100.0, p.y / 100.0}; }

bool Near(QRgb pixel, int r, int g, int b) { return std::abs(qRed(pixel) - r) + std::abs(qGreen(pixel) - g) + std::abs(qBlue(pixel) - b) < 90; }

// Whether any pixel within `radius` of `at` has the colour.
bool AnyNear(const QImage& image, const QPoint& at, int radius, int r, int g, int b)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.valid(at.x() + dx, at.y() + dy) && Near(image.pixel(at.x() + dx, at.y() + dy), r, g, b)) return true;
    return false;
}

// How many pixels of the rectangle differ clearly between two pictures.
int Differing(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.valid(x, y) && !Near(a.pixel(x, y), qRed(b.pixel(x, y)), qGreen(b.pixel(x, y)), qBlue(b.pixel(x, y))))
                ++count;
    return count;
}

class VertexEditWindowTest : public EditWindowTest {
protected:
    void SetUp() override
    {
        EditWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        correction_ = AddCorrection(kKindLine, "DASH", nullptr);
        ASSERT_GT(correction_, 0);
    }

    // Puts the correction line under edit in the corrections module, as the module does.
    void StartEdit(const std::vector<WorldPoint>& vertices)
    {
        ASSERT_TRUE(SaveCorrectionGeometry(correction_, ToFixedPoints(vertices)));
        EditWindowTest::StartEdit(1, correction_, kEditKindLine, vertices);
    }

    std::vector<IntPoint> Stored() { return g_correctionRecords.Find(correction_)->vertices; }

    // A vertex of a charted line whose neighbours and every other edge indexed (the corrections'
    // too) lie beyond 1.5 snap tolerances; with the pixel the pointer goes to, three pixels along
    // its edge towards a neighbour (well within the tolerance, and beside that edge), and that
    // neighbour.
    struct Target {
        IntPoint vertex;
        IntPoint neighbour;
        QPoint pointer;
    };
    std::optional<Target> FindTarget()
    {
        const GeometryEditState& edit = g_geometryEditState;
        const double alone = 1.5 * edit.snapTolerance;
        const auto crowded = [&](const IntPoint& v) {
            for (const auto& [name, data] : edit.snapIndex) {
                for (const BoxedPoints& other : data.runs) {
                    for (std::size_t k = 0; k + 1 < other.runPoints.size(); ++k) {
                        const IntPoint& a = other.runPoints[k];
                        const IntPoint& b = other.runPoints[k + 1];
                        if (a != v && b != v && FromSegment(v, a, b) < alone) return true;
                    }
                }
                for (const IntPoint& q : data.points)
                    if (q != v && Length(q, v) < alone) return true;
            }
            return false;
        };
        for (const BoxedPoints& run : edit.snapIndex.at(kCell).runs) {
            const std::vector<IntPoint>& p = run.runPoints;
            for (std::size_t i = 0; i + 1 < p.size(); ++i) {
                const QPoint at = Pixel(ToWorld(p[i]));
                if (!Inside(at) || Length(p[i], p[i + 1]) < alone) continue;
                if (i > 0 && Length(p[i - 1], p[i]) < alone) continue;
                if (crowded(p[i])) continue;
                const QPoint towards = Pixel(ToWorld(p[i + 1])) - at;
                const double norm = std::hypot(towards.x(), towards.y());
                const QPoint pointer = at + QPoint(static_cast<int>(std::lround(3 * towards.x() / norm)),
                                                   static_cast<int>(std::lround(3 * towards.y() / norm)));
                return Target{p[i], p[i + 1], pointer};
            }
        }
        return std::nullopt;
    }

    // A pixel farther than 2.5 snap tolerances from every edge and point of the index.
    std::optional<QPoint> FindOpenWater(const QPoint& near)
    {
        const GeometryEditState& edit = g_geometryEditState;
        for (int r = 30; r < 300; r += 10) {
            for (int a = 0; a < 16; ++a) {
                const QPoint at = near + QPoint(static_cast<int>(r * std::cos(a * M_PI / 8)),
                                                static_cast<int>(r * std::sin(a * M_PI / 8)));
                if (!Inside(at)) continue;
                const WorldPoint w = World(at);
                const IntPoint c = WorldToFixed(w.x, w.y);
                bool clear = true;
                for (const auto& [name, data] : edit.snapIndex) {
                    for (const BoxedPoints& run : data.runs)
                        for (std::size_t k = 0; k + 1 < run.runPoints.size() && clear; ++k)
                            clear = FromSegment(c, run.runPoints[k], run.runPoints[k + 1]) > 2.5 * edit.snapTolerance;
                    for (const IntPoint& q : data.points) clear = clear && Length(q, c) > 2.5 * edit.snapTolerance;
                }
                if (clear) return at;
            }
        }
        return std::nullopt;
    }

    std::int32_t correction_ = 0;
};

TEST_F(VertexEditWindowTest, ADraggedVertexSnapsToAChartVertexAndIsStoredThere)
{
    // Closer in, where the harbour's lines lie apart; the line starts across the middle of the
    // chart beside the panel, and a move over the chart indexes the cell.
    View().chart.SetScale(10000);
    Settle();
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    StartEdit({World(centre + QPoint(-120, 60)), World(centre + QPoint(0, 90)), World(centre + QPoint(120, 60))});
    MoveTo(centre);
    ASSERT_TRUE(g_geometryEditState.snapIndex.count(kCell)) << "the cell under the cursor is indexed";
    EXPECT_EQ(View().snapCellName, kCell);
    EXPECT_TRUE(g_geometryEditState.snapIndex.count(kCorrectionSnapName));
    // 2 mm on the screen.
    EXPECT_NEAR(g_geometryEditState.snapTolerance, 2 / g_pixelSizeMm / View().chart.transform.resolution * 100, 1e-2);
    const std::optional<Target> target = FindTarget();
    ASSERT_TRUE(target) << "no lone charted vertex in the view";

    const QPoint grabbed = Pixel(g_geometryEditState.vertices[1]);
    const QImage before = Grab("vertex_drag_before");
    Drag(grabbed, target->pointer);
    EXPECT_EQ(g_geometryEditState.mode, kEditModeMoving);
    EXPECT_TRUE(g_geometryEditState.cursor.snapped);
    EXPECT_EQ(g_geometryEditState.cursor.point, ToWorld(target->vertex)) << "on the vertex, not the pointer";
    const QImage during = Grab("vertex_drag_snapped");
    // The snap square (cyan, 1 mm half side) about the charted vertex, the circles (blue) on the
    // ends of the edge snapped to, and the dragged vertex's marker gone from where it was.
    const QPoint vertex = Pixel(ToWorld(target->vertex));
    const int half = static_cast<int>(std::lround(1.0 / g_pixelSizeMm));
    EXPECT_TRUE(AnyNear(during, vertex + QPoint(half, 0), 1, 0, 255, 255));
    EXPECT_TRUE(AnyNear(during, vertex + QPoint(0, -half), 1, 0, 255, 255));
    EXPECT_FALSE(AnyNear(before, vertex + QPoint(half, 0), 1, 0, 255, 255));
    const QPoint neighbour = Pixel(ToWorld(target->neighbour));
    if (Inside(neighbour)) {
        EXPECT_TRUE(AnyNear(during, neighbour + QPoint(half, 0), 1, 0, 0, 255));
        EXPECT_TRUE(AnyNear(during, neighbour + QPoint(-half, 0), 1, 0, 0, 255));
    }
    EXPECT_GT(Differing(before, during, QRect(grabbed - QPoint(6, 6), grabbed + QPoint(6, 6))), 10);

    Release(target->pointer);
    EXPECT_EQ(g_geometryEditState.mode, kEditModeIdle);
    EXPECT_EQ(View().draggedVertex, -1);
    EXPECT_EQ(g_geometryEditState.vertices[1], ToWorld(target->vertex));
    ASSERT_EQ(Stored().size(), 3u);
    EXPECT_EQ(Stored()[1], target->vertex) << "the store holds the charted vertex exactly";
    EXPECT_TRUE(g_geometryEditState.selectedRows.count(1));
    // The editor shows the moved vertex.
    std::u16string longitude, latitude;
    VertexTexts(ToWorld(target->vertex), GetChartLibrary().Projection(), false, longitude, latitude);
    EXPECT_EQ(g_objEditor->lonEdit->text(), QString::fromStdU16String(longitude).trimmed());
    EXPECT_EQ(g_objEditor->latEdit->text(), QString::fromStdU16String(latitude).trimmed());

    // Beyond the tolerance of everything the pointer's own position is stored.
    const std::optional<QPoint> open = FindOpenWater(Pixel(g_geometryEditState.vertices[2]));
    ASSERT_TRUE(open) << "no open water in the view";
    Drag(Pixel(g_geometryEditState.vertices[2]), *open);
    EXPECT_FALSE(g_geometryEditState.cursor.snapped);
    Release(*open);
    const WorldPoint dropped = World(*open);
    EXPECT_EQ(Stored()[2], WorldToFixed(dropped.x, dropped.y));

    // A press and release on a vertex without a move writes nothing and selects it.
    const std::vector<IntPoint> stored = Stored();
    g_geometryEditState.selectedRows.clear();
    const QPoint first = Pixel(g_geometryEditState.vertices[0]);
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, first);
    Release(first);
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(g_geometryEditState.selectedRows, std::set<std::int32_t>{0});
    EXPECT_EQ(g_geometryEditState.mode, kEditModeIdle);
}

TEST_F(VertexEditWindowTest, AppendingShowsTheBearingAndDistanceOfTheNewEdge)
{
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    const QPoint pointer = centre + QPoint(-60, 0);
    const WorldPoint at = World(pointer);
    const ChartLibrary& library = GetChartLibrary();
    // The last vertex due west of the pointer at `metres` along the rhumb line, found by halving
    // the world offset (longer in world metres is longer on the ground at one latitude).
    const auto westOf = [&](double metres) {
        double lon2 = 0, lat2 = 0;
        library.Projection().Inverse(at.x, at.y, lon2, lat2);
        double low = 0, high = 4 * metres;
        for (int i = 0; i < 60; ++i) {
            const double mid = (low + high) / 2;
            double lon1 = 0, lat1 = 0, course = 0, distance = 0;
            library.Projection().Inverse(at.x - mid, at.y, lon1, lat1);
            library.GetGeodesy().RhumbLine(lat1, lon1, lat2, lon2, course, distance);
            (distance < metres ? low : high) = mid;
        }
        return WorldPoint{at.x - (low + high) / 2, at.y};
    };
    QImage labelled[2];
    const std::pair<double, const char*> cases[] = {{999.9, "90.0度,999.9米"}, {1852.0, "90.0度,1.0海里"}};
    for (int i = 0; i < 2; ++i) {
        const WorldPoint last = westOf(cases[i].first);
        ASSERT_EQ(BearingDistanceLabel(last, at, library.Projection(), library.GetGeodesy()), FromUtf8(cases[i].second));
        StartEdit({World(centre + QPoint(-200, 100)), last});
        g_geometryEditState.mode = kEditModeAppend;
        g_geometryEditState.snapEnabled = false;
        MoveTo(pointer);
        labelled[i] = Grab(std::string("vertex_append_label_") + (i == 0 ? "metres" : "miles"));
        g_geometryEditState.snapEnabled = true;
    }
    g_geometryEditState.mode = kEditModeIdle;
    MoveTo(pointer);
    const QImage plain = Grab("vertex_append_no_label");
    // The label starts 2 mm right of the pointer; the edge and the cross lie left of it and
    // within 1.5 mm.
    const int gap = static_cast<int>(std::lround(2.0 / g_pixelSizeMm));
    const QRect strip(pointer.x() + gap - 1, pointer.y() - 25, 180, 50);
    EXPECT_GT(Differing(plain, labelled[0], strip), 40) << "the label in metres is drawn";
    EXPECT_GT(Differing(plain, labelled[1], strip), 40) << "the label in nautical miles is drawn";
    EXPECT_GT(Differing(labelled[0], labelled[1], strip), 20) << "the two labels differ";
}

TEST_F(VertexEditWindowTest, MeasuringSnapsToAChartVertex)
{
    View().chart.SetScale(10000);
    Settle();
    CMuChart& charts = View().topModule.chartModule;
    charts.ShowMeasure();
    CDlgMeasure* measure = charts.measureDialog;
    ASSERT_NE(measure, nullptr);
    QTest::mouseClick(measure->Item<QAbstractButton>(CDlgMeasure::kSnapCheck), Qt::LeftButton);
    ASSERT_TRUE(View().measuring);
    ASSERT_TRUE(View().snapTracking) << "ticking the snap box tracks the cells under the cursor";
    // Snapping waits for the frame that adding the measuring layer asked for.
    Settle();
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    MoveTo(centre);
    ASSERT_TRUE(g_geometryEditState.snapIndex.count(kCell)) << "the cell under the cursor is indexed";
    EXPECT_EQ(View().snapCellName, kCell);
    const std::optional<Target> target = FindTarget();
    ASSERT_TRUE(target) << "no lone charted vertex in the view";

    MoveTo(target->pointer);
    EXPECT_TRUE(g_geometryEditState.cursor.snapped);
    EXPECT_EQ(g_geometryEditState.cursor.point, ToWorld(target->vertex)) << "on the vertex, not the pointer";
    const QImage snapped = Grab("measure_snapped");
    const QPoint vertex = Pixel(ToWorld(target->vertex));
    const int half = static_cast<int>(std::lround(1.0 / g_pixelSizeMm));
    EXPECT_TRUE(AnyNear(snapped, vertex + QPoint(half, 0), 1, 0, 255, 255)) << "the snap square about the vertex";
    EXPECT_TRUE(AnyNear(snapped, vertex + QPoint(0, -half), 1, 0, 255, 255));

    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, target->pointer);
    QTest::qWait(700);
    ASSERT_EQ(View().measuredPoints.size(), 1u);
    EXPECT_EQ(View().measuredPoints[0], ToWorld(target->vertex)) << "the measured point is the charted vertex";
    static_cast<QDialog*>(measure)->reject();
    EXPECT_FALSE(View().measuring);
}

// A user who double-clicks out of habit while appending: the window system delivers press,
// release, a double click in place of the second press, release. One vertex is added.
TEST_F(VertexEditWindowTest, ADoubleClickWhileAppendingAddsOneVertex)
{
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    StartEdit({World(centre + QPoint(-200, 100)), World(centre + QPoint(-100, 100))});
    g_geometryEditState.mode = kEditModeAppend;
    const QPoint at = centre + QPoint(60, -40);
    MoveTo(at);
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(700);
    EXPECT_EQ(g_geometryEditState.vertices.size(), 3u);
    EXPECT_EQ(Stored().size(), 3u) << "one vertex stored for the double click";
}

// Escape on the chart changes nothing (the main window takes it, and gives it no meaning): while
// appending, the editor stays open, the edge to the cursor stays drawn, and the next tap adds
// its vertex.
TEST_F(VertexEditWindowTest, EscapeOnTheChartChangesNothingWhileAppending)
{
    const QPoint centre = ChartCentre();
    ASSERT_TRUE(OnChart(centre));
    const QPoint last = centre + QPoint(-150, 80);
    StartEdit({World(centre + QPoint(-250, 80)), World(last)});
    g_geometryEditState.mode = kEditModeAppend;
    g_geometryEditState.snapEnabled = false;
    const QPoint pointer = centre + QPoint(100, -60);
    MoveTo(pointer);
    const QImage appending = Grab("escape_appending");
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Escape);
    QTest::qWait(6 * CChartView::kTimerMs);
    const QImage after = Grab("escape_after");
    EXPECT_EQ(g_geometryEditState.mode, kEditModeAppend) << "still appending";
    EXPECT_TRUE(g_geometryEditState.active);
    EXPECT_TRUE(g_objEditor->isVisible());
    const QPoint middle = (last + pointer) / 2;
    EXPECT_LE(Differing(appending, after, QRect(middle - QPoint(8, 8), middle + QPoint(8, 8))), 4)
        << "the edge from the last vertex to the pointer stays";
    Tap(pointer);
    g_geometryEditState.snapEnabled = true;
    EXPECT_EQ(Stored().size(), 3u) << "the tap after Escape adds its vertex";
    EXPECT_EQ(Stored().back(), ToFixedPoints({World(pointer)}).front());
}

}  // namespace
}  // namespace Tavrik::test
