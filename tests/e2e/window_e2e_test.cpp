// The built program in a real X display: it starts, draws its chart window, answers the
// desktop's close request and exits 0, leaving its view in its settings.
#include <QImage>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "store/sqlite_base.h"

// Last: Xlib's macros (Status, None, Bool ...) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program's first start under the sanitizers on a loaded machine.
constexpr std::chrono::seconds kStartTimeout{90};
constexpr std::chrono::seconds kExitTimeout{60};

std::string WindowName(Display* display, Window window)
{
    XTextProperty property{};
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) return {};
    std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return name;
}

// The top-level window whose title starts with `prefix`, searched through the whole tree (Qt
// puts its windows directly under the root when no window manager reparents them).
Window FindWindow(Display* display, Window under, const std::string& prefix)
{
    if (WindowName(display, under).rfind(prefix, 0) == 0) return under;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindow(display, children[i], prefix);
    if (children != nullptr) XFree(children);
    return found;
}

QImage Screenshot(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return {};
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) shot.setPixel(x, y, 0xFF000000u | XGetPixel(image, x, y));
    XDestroyImage(image);
    return shot;
}

// The road map's sea, which the first-start view (the Bohai Sea) shows from edge to edge.
constexpr QRgb kRoadMapSea = 0xAAD3DF;

// Probed right of the side panel (chart list and tools on the left) and below the command bar.
bool ShowsTheRoadMap(const QImage& shot)
{
    return !shot.isNull() && (shot.pixel(shot.width() * 3 / 4, shot.height() / 3) & 0xFFFFFF) == kRoadMapSea;
}

void SendCloseRequest(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

TEST(WindowEndToEnd, StartsDrawsAndClosesOnRequestWithTheViewSaved)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";

    // The program keeps its settings beside itself: a copy in a folder of its own.
    const fs::path folder = fs::temp_directory_path() / ("tavrik-e2e-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path program = folder / "vostrafel";
    fs::copy_file(TAVRIK_PROGRAM, program);

    // The stand-in on the program's default address serves the road map's tiles; when one runs
    // there already, that one does.
    std::string standinPath = TAVRIK_STANDIN;
    std::string port = "--port";
    std::string portNumber = "8089";
    std::string dataOption = "--data";
    std::string data = (folder / "standin-data").string();
    char* standinArgv[] = {standinPath.data(), port.data(), portNumber.data(), dataOption.data(), data.data(), nullptr};
    pid_t standin = -1;
    ASSERT_EQ(posix_spawn(&standin, standinArgv[0], nullptr, nullptr, standinArgv, environ), 0);

    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);

    Window window = 0;
    QImage shot;
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (window == 0) window = FindWindow(display, DefaultRootWindow(display), "Vostrafel - ");
        if (window == 0) continue;
        shot = Screenshot(display, window);
        if (ShowsTheRoadMap(shot)) break;
    }
    ASSERT_NE(window, 0u) << "the main window did not appear";
    ASSERT_FALSE(shot.isNull());
    const fs::path out = fs::path(TAVRIK_BINARY_DIR) / "tests" / "e2e" / "window.png";
    fs::create_directories(out.parent_path());
    shot.save(QString::fromStdString(out.string()));
    EXPECT_TRUE(ShowsTheRoadMap(shot)) << "the window shows no road map";

    SendCloseRequest(display, window);
    int status = -1;
    const auto exitDeadline = Clock::now() + kExitTimeout;
    while (Clock::now() < exitDeadline && waitpid(pid, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after the close request";
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Tavrik::SqliteBase settings;
    ASSERT_TRUE(settings.OpenConfig((folder / "Tavrik.Editor" / ".tavrik.cfg").string()));
    bool found = false;
    settings.GetConfigText("ChartCenterX", &found);
    EXPECT_TRUE(found);
    EXPECT_GT(std::atof(settings.GetConfigText("ChartScale").c_str()), 0);
    settings.Close();
    kill(standin, SIGTERM);
    waitpid(standin, nullptr, 0);
    XCloseDisplay(display);
    fs::remove_all(folder);
}

}  // namespace
