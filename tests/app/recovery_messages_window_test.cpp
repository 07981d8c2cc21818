// What the main window tells the user when a damaged chart catalogue was set aside and rebuilt.
// (The refused commit's message is part of the synchronisation journeys of the top module.)
#include "cloud/workspace_session.h"
#include "tests/app/message_recorder.h"
#include "store/chart_library.h"
#include "store/workspace_link.h"
#include "tests/app/main_window_fixture.h"

#include <fstream>

namespace Tavrik::test {
namespace {

class RecoveryMessages : public MainWindowTest {
protected:
    MessageRecorder recorder;
    std::vector<std::string>& messages = recorder.messages;
};

TEST_F(RecoveryMessages, ADamagedCatalogueIsSetAsideAndTheUserIsTold)
{
    const std::string folder = WorkspaceSession::Instance().DataFolder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + ChartLibrary::kCatalogFileName, std::ios::binary) << "not a chart catalogue";
    CatalogRecovery seen;
    auto shown = GetChartLibrary().onCatalogRecovered;
    ASSERT_TRUE(shown) << "the window listens for a recovered catalogue";
    GetChartLibrary().onCatalogRecovered = [&seen, shown](const CatalogRecovery& recovery) {
        seen = recovery;
        shown(recovery);
    };
    // As the workspace does when it finds the catalogue changed.
    ReloadChartCatalog();
    EXPECT_TRUE(messages.empty()) << "not shown from inside the engine's reload";
    QTest::qWait(50);
    GetChartLibrary().onCatalogRecovered = shown;
    ASSERT_FALSE(seen.message.empty());
    EXPECT_EQ(messages, (std::vector<std::string>{seen.message}));
    EXPECT_TRUE(std::filesystem::exists(folder + seen.keptAs)) << seen.keptAs;
    std::filesystem::remove(folder + seen.keptAs);
    std::filesystem::remove(folder + ChartLibrary::kCatalogFileName);
}

}  // namespace
}  // namespace Tavrik::test
