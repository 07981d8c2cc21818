// The engine stopped and started again in one process, as a test program does between its window
// suites: the second start, in a new folder against a new stand-in, shows its own road map and
// nothing the first start had loaded.
#include "cloud/workspace_session.h"
#include "net/online_map_sources.h"
#include "overlays/correction_store.h"
#include "overlays/overlay_records.h"
#include "tests/app/main_window_fixture.h"

namespace Tavrik::test {
namespace {

// The road map's colour of open water.
constexpr QRgb kRoadMapSea = 0xAAD3DF;

class EngineRestartWindowTest : public MainWindowTest {
protected:
    // Closes the window and the engine, stand-in and folder of this start, and opens the window
    // again on a start of its own; the fixture's tear-down stops that one.
    void Restart()
    {
        CloseWindow();
        TearDownTestSuite();
        SetUpTestSuite();
        ASSERT_TRUE(g_engineReady) << "the engine did not start again";
        OpenWindow();
    }

    // The share of the window's right quarter, clear of the side panel, drawn in `colour`.
    double ShareOfChartIn(const QImage& image, QRgb colour)
    {
        int probes = 0;
        int matched = 0;
        for (int y = 10; y < image.height() - 10; y += 4) {
            for (int x = image.width() * 3 / 4; x < image.width() - 10; x += 4) {
                ++probes;
                matched += (image.pixel(x, y) & 0xFFFFFF) == colour;
            }
        }
        return probes == 0 ? 0.0 : double(matched) / probes;
    }
};

TEST_F(EngineRestartWindowTest, ASecondStartDrawsItsOwnRoadMapAndNoCorrectionOfTheFirst)
{
    // The first start: the road map at the first-start view, and a correction in edit mode.
    WorkspaceSession& session = WorkspaceSession::Instance();
    session.name = "workspace";
    session.editMode = true;
    ASSERT_NE(AddCorrection(kKindPoint, "first start's point", nullptr), 0);
    ASSERT_FALSE(g_correctionRecords.records.empty());

    Restart();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(g_correctionRecords.records.empty()) << "the correction belongs to the first start's folder";
    const auto roadMap = WebMapRegistry::Instance().Find(kRoadMapName);
    ASSERT_NE(roadMap, nullptr);
    EXPECT_EQ(roadMap->def.port, g_tileServiceHosts.port) << "the road map asks this start's stand-in";
    // A place the first start never showed, so no tile of it can come from that start's road map.
    ShowCoast();
    const QImage coast = Grab("restart_coast");
    EXPECT_GT(ShareOfChartIn(coast, kRoadMapSea), 0.2) << "the bay in the road map's sea colour";
    EXPECT_LT(ShareOfChartIn(coast, kRoadMapSea), 0.9) << "land beside the bay";
}

}  // namespace
}  // namespace Tavrik::test
