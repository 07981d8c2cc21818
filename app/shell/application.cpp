// The application's start and end.
#include "app/shell/application.h"

#include <filesystem>

#include "app/chart_window/chart_view.h"
#include "app/panel/scratch_canvas.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/main_dialog.h"
#include "app/shell/program_files.h"
#include "app/shell/update_handoff.h"
#include "core/path.h"
#include "platform/user_data_folder.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {
namespace {

constexpr char kApplicationFolderName[] = "Tavrik.Editor";
constexpr char kInstanceRunningText[] = "已有程序正在退出,请稍后再试！";
constexpr char kEngineFailedText[] = "Zorvid初始化失败！";

// What the user is told of an application folder that is there but cannot be written.
std::string UnwritableFolderText(const std::string& folder)
{
    return "程序的文件夹 " + folder + " 不可写（它或其中的设置、数据文件夹是只读的）。其中保存着设置和未同步的修改，"
           "程序不会改用别的文件夹。请让当前用户可以写入该文件夹后再启动程序。";
}

// The engine's end: its threads stopped, then what it holds released while everything it uses
// is still there.
void StopEngine()
{
    GetScratchCanvas().Release();
    ShutdownRuntime();
}

// When the X server goes away under the program, Qt ends the process with exit() from inside
// the event loop: the main window's destructor never runs, and the engine would still be running
// and holding its pictures while the objects of static storage duration it uses are destroyed
// (the connection pool and the name cache under a tile download, the pages of the web maps'
// tiles, the static object that holds the render thread), which ends the process with a crash
// instead. This saves the view and ends the engine as the program's end does. exit() destroys
// the calling thread's thread_local objects before any object of static storage duration, so one
// of them, made on the UI thread, runs it first. At a normal end the engine has ended before and
// it does nothing.
void EndWithoutDisplay()
{
    if (!g_engineReady) {
        return;
    }
    if (g_chartView != nullptr) {
        g_chartView->SaveView();
    }
    StopEngine();
}

struct EngineStopAtExit {
    EngineStopAtExit() = default;
    EngineStopAtExit(const EngineStopAtExit&) = delete;
    EngineStopAtExit& operator=(const EngineStopAtExit&) = delete;
    ~EngineStopAtExit() { EndWithoutDisplay(); }
};

}  // namespace

CVostrafelApp::CVostrafelApp() = default;

CVostrafelApp::CVostrafelApp(Options options) : options_(std::move(options)) {}

CVostrafelApp::~CVostrafelApp() { instanceLock.Release(); }

std::string CVostrafelApp::ExecutableFolder() const
{
    return options_.executableFolder.empty() ? GetModuleDirectoryUtf8("") : WithTrailingSlash(options_.executableFolder);
}

bool CVostrafelApp::StartUp()
{
    const std::string folder = ExecutableFolder();
    if (const int pid = ReadUpdaterPid(folder); pid != 0) {
        EndUpdaterProcess(pid, folder, options_.handOffWaitMs);
    }
    const std::string lockPath = options_.lockPath.empty() ? DefaultSingleInstanceLockPath() : options_.lockPath;
    if (!instanceLock.Acquire(lockPath, kLockAttempts, kLockWaitMs)) {
        ShowMessage(nullptr, kInstanceRunningText);
        return false;
    }
    RuntimeEnvironment environment = options_.runtime;
    if (environment.executableFolder.empty()) {
        environment.executableFolder = folder;
    }
    // An installed program's folder is not the user's to write: the application folder then
    // lives in the user's data folder. One that is there but cannot be written holds the
    // settings and unsynchronised work: the program stops rather than start afresh elsewhere.
    ApplicationRoot root{options_.rootFolder, {}};
    if (root.folder.empty()) {
        root = ApplicationRootFolder(folder, kApplicationFolderName);
    }
    if (!root.unwritable.empty()) {
        ShowMessage(nullptr, UnwritableFolderText(root.unwritable));
        return false;
    }
    if (!InitRuntime(kApplicationFolderName, root.folder, environment)) {
        ShowMessage(nullptr, kEngineFailedText);
        return false;
    }
    static thread_local const EngineStopAtExit engineStopAtExit;
    return true;
}

bool CVostrafelApp::InitInstance()
{
    if (!StartUp()) {
        return false;
    }
    // The lock goes with the main window, so a new instance can start while this one is still
    // stopping its engine.
    CVostrafelDlg dialog([this] { instanceLock.Release(); });
    dialog.OnInitDialog();
    dialog.exec();
    return false;
}

int CVostrafelApp::ExitInstance()
{
    StopEngine();
    std::error_code ignored;
    std::filesystem::remove(ExecutableFolder() + kOldVostrafelFileName, ignored);
    return 0;
}

}  // namespace Tavrik
