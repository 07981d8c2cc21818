// The built program in a real X display: it starts, draws its chart window over the whole screen
// (no window manager maximises it here), answers the desktop's close request and exits 0,
// leaving its view in its settings; and when its X server goes away it ends without a crash,
// its view saved.
#include <QImage>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/sqlite_base.h"
#include "tests/net/standin_process.h"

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
// The status with which a sanitizer report ends the program in a sanitizer build, told apart
// from the 1 of exit(1), which ends the program when its X server goes away.
constexpr int kSanitizerReportStatus = 86;

// The address sanitizer's options the tests run with, and the status of a report.
std::string SanitizerOptions()
{
    const char* inherited = std::getenv("ASAN_OPTIONS");
    const std::string options = inherited != nullptr ? inherited : "";
    return "ASAN_OPTIONS=" + options + (options.empty() ? "" : ":") + "exitcode=" + std::to_string(kSanitizerReportStatus);
}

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

// The program in a folder of its own (it keeps its settings beside itself), with a stand-in of
// its own on a free port serving the road map's tiles, and an instance lock of its own: a
// program already running on this machine, a user's or another test's, neither keeps this one
// from starting nor answers its requests.
class RunningProgram {
public:
    RunningProgram()
        : folder_(fs::temp_directory_path() / ("tavrik-e2e-" + std::to_string(getpid()))),
          standin_(StandinArguments(folder_))
    {
        const fs::path program = folder_ / "vostrafel";
        fs::copy_file(TAVRIK_PROGRAM, program);
        if (!standin_.Started()) return;
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        std::vector<std::string> variables = {"TAVRIK_SERVICE_PORT=" + std::to_string(standin_.Port()),
                                              "TAVRIK_INSTANCE_LOCK=" + (folder_ / "instance.lock").string(),
                                              SanitizerOptions()};
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (!Overridden(*variable, variables)) environment.push_back(*variable);
        }
        environment.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environment.data()) != 0) pid_ = -1;
    }
    ~RunningProgram()
    {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        standin_.Kill();
        fs::remove_all(folder_);
    }

    bool Started() const noexcept { return pid_ > 0 && standin_.Started(); }

    // Waits for the main window to show the road map; its last screenshot in `shot`.
    Window WaitForRoadMap(Display* display, QImage& shot) const
    {
        Window window = 0;
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (window == 0) window = FindWindow(display, DefaultRootWindow(display), "Vostrafel - ");
            if (window == 0) continue;
            shot = Screenshot(display, window);
            if (ShowsTheRoadMap(shot)) break;
        }
        return window;
    }

    // The program's wait status once it ended; -1 when it did not end in time.
    int WaitForExit() const
    {
        int status = -1;
        const auto deadline = Clock::now() + kExitTimeout;
        while (Clock::now() < deadline && waitpid(pid_, &status, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status;
    }

    void ExpectViewSaved() const
    {
        Tavrik::SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig((folder_ / "Tavrik.Editor" / ".tavrik.cfg").string()));
        bool found = false;
        settings.GetConfigText("ChartCenterX", &found);
        EXPECT_TRUE(found);
        EXPECT_GT(std::atof(settings.GetConfigText("ChartScale").c_str()), 0);
        settings.Close();
    }

private:
    static bool Overridden(const std::string& variable, const std::vector<std::string>& ours)
    {
        for (const std::string& own : ours) {
            if (variable.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0) return true;
        }
        return false;
    }

    // Makes the program's folder first: the stand-in keeps its storage inside it.
    static std::vector<std::string> StandinArguments(const fs::path& folder)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        return {"--data", (folder / "standin-data").string()};
    }

    fs::path folder_;
    Tavrik::Testing::StandinProcess standin_;
    pid_t pid_ = -1;
};

TEST(WindowEndToEnd, StartsDrawsAndClosesOnRequestWithTheViewSaved)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    {
        RunningProgram program;
        ASSERT_TRUE(program.Started());
        QImage shot;
        const Window window = program.WaitForRoadMap(display, shot);
        ASSERT_NE(window, 0u) << "the main window did not appear";
        ASSERT_FALSE(shot.isNull());
        const fs::path out = fs::path(TAVRIK_BINARY_DIR) / "tests" / "e2e" / "window.png";
        fs::create_directories(out.parent_path());
        shot.save(QString::fromStdString(out.string()));
        EXPECT_TRUE(ShowsTheRoadMap(shot)) << "the window shows no road map";
        // Asked to be maximised with no window manager to do it, the window covers the screen.
        EXPECT_EQ(shot.width(), DisplayWidth(display, DefaultScreen(display)));
        EXPECT_EQ(shot.height(), DisplayHeight(display, DefaultScreen(display)));

        SendCloseRequest(display, window);
        const int status = program.WaitForExit();
        ASSERT_NE(status, -1) << "the program did not end after the close request";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        program.ExpectViewSaved();
    }
    XCloseDisplay(display);
}

// An X server of the test's own, stopped at the end. Its display number is asked for explicitly,
// so that the server takes the number's lock file: with a number of its own choosing
// (-displayfd) it takes none, and its going away could unlink the socket of a server another
// test started on the same number meanwhile. It never resets: the probe that finds it up
// connects and disconnects, and the reset after a last client leaves can refuse the next
// connection, the test's own, while it runs.
class OwnXServer {
public:
    OwnXServer()
    {
        for (int number = kFirstDisplay; number < kFirstDisplay + kDisplays && name_.empty(); ++number) {
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            Start(number);
        }
    }
    ~OwnXServer() { Stop(); }

    const std::string& Name() const noexcept { return name_; }
    void Stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    static constexpr int kFirstDisplay = 60;
    static constexpr int kDisplays = 10;

    void Start(int number)
    {
        std::string xvfb = "Xvfb";
        std::string display = ":" + std::to_string(number);
        std::string screen = "-screen";
        std::string screenNumber = "0";
        std::string size = "1024x768x24";
        std::string noTcp = "-nolisten";
        std::string tcp = "tcp";
        std::string noReset = "-noreset";
        char* argv[] = {xvfb.data(), display.data(), screen.data(), screenNumber.data(), size.data(),
                        noTcp.data(), tcp.data(), noReset.data(), nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        // Up once it answers; a server that found the number taken exits instead.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) != 0) {
                pid_ = -1;
                return;
            }
            if (Display* probe = XOpenDisplay(display.c_str())) {
                XCloseDisplay(probe);
                name_ = display;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Stop();
    }

    pid_t pid_ = -1;
    std::string name_;
};

TEST(WindowEndToEnd, EndsWithoutACrashWhenTheXServerGoesAway)
{
    OwnXServer server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb cannot be started";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    const char* outerDisplay = std::getenv("DISPLAY");
    const std::string saved = outerDisplay != nullptr ? outerDisplay : "";
    setenv("DISPLAY", server.Name().c_str(), 1);
    RunningProgram program;
    outerDisplay != nullptr ? setenv("DISPLAY", saved.c_str(), 1) : unsetenv("DISPLAY");
    ASSERT_TRUE(program.Started());
    QImage shot;
    ASSERT_NE(program.WaitForRoadMap(display, shot), 0u) << "the main window did not appear";
    XCloseDisplay(display);

    server.Stop();
    const int status = program.WaitForExit();
    ASSERT_NE(status, -1) << "the program did not end after its X server went away";
    // Ended by exit(1), not by abort(), a crash or a sanitizer report (in a sanitizer build, of
    // memory the engine's threads used after it was freed).
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << (WEXITSTATUS(status) == kSanitizerReportStatus ? "a sanitizer report" : "");
    program.ExpectViewSaved();
}

}  // namespace
