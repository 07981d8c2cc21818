// vostrafel: the chart editor's window.
#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/application.h"
#include "auxdata/service_hosts.h"
#include "core/large_page_heap.h"
#include "net/online_map_sources.h"
#include "net/service_call.h"
#include "platform/widgets/qt_translations.h"
#include "portrayal/view/engine_setup.h"
#include "s57/chart_rule_request.h"
#include "ui/canvas/pixel_reserve.h"

namespace {

// The services of this build answer on one loopback port. TAVRIK_SERVICE_PORT moves them all
// to another, so that a test can run the program against a stand-in of its own.
void TakeServicePortFromEnvironment()
{
    const char* text = std::getenv("TAVRIK_SERVICE_PORT");
    if (text == nullptr) return;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || port <= 0 || port > 0xFFFF) return;
    const auto value = static_cast<std::uint16_t>(port);
    Tavrik::g_cloudServicePort = value;
    Tavrik::g_updateServicePort = value;
    Tavrik::g_tileServiceHosts.port = value;
    Tavrik::g_chartServicePort = value;
    Tavrik::g_webPort = value;
    Tavrik::g_conversionPort = value;
}

// One program runs per user; TAVRIK_INSTANCE_LOCK names another lock file, so that a test's
// programs neither wait for nor block the user's own.
Tavrik::CVostrafelApp::Options OptionsFromEnvironment()
{
    Tavrik::CVostrafelApp::Options options;
    if (const char* lock = std::getenv("TAVRIK_INSTANCE_LOCK"); lock != nullptr) options.lockPath = lock;
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything is allocated in earnest: imports and the first frames then build on a heap
    // that faults in 2 MiB at a time.
    Tavrik::ReserveLargePageHeap(Tavrik::kProgramHeapReserveBytes);
    // The first frame's images are written while the window is built, not inside that frame.
    Tavrik::PixelReserve::Start(Tavrik::FirstFrameBufferSizes());
    TakeServicePortFromEnvironment();
    QApplication application(argc, argv);
    Tavrik::InstallQtChineseTranslations(application);
    Tavrik::CVostrafelApp theApp(OptionsFromEnvironment());
    theApp.InitInstance();
    return theApp.ExitInstance();
}
