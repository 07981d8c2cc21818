// The application's start and end.
#include "app/shell/application.h"

#include <cstdlib>
#include <filesystem>

#include "app/chart_window/chart_view.h"
#include "app/panel/scratch_canvas.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/main_dialog.h"
#include "app/shell/program_files.h"
#include "app/shell/update_handoff.h"
#include "core/path.h"
#include "core/task_manager.h"
#include "platform/user_data_folder.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/render_thread.h"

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

// When the X server goes away under the program, Qt ends the process with exit() from inside
// the event loop: the main window's destructor never runs, and the render thread would still be
// running when the static object that holds it is destroyed, which ends the process with a
// crash instead. This saves the view and stops the engine's threads. It touches nothing else:
// objects made after it was registered are already destroyed when it runs.
void EndWithoutDisplay()
{
    if (!g_engineReady) {
        return;
    }
    if (g_chartView != nullptr) {
        g_chartView->SaveView();
    }
    RenderThread::Stop();
    TaskManager::Instance().Shutdown();
}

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
    // The task manager exists before the handler is registered, so it is destroyed after it runs.
    TaskManager::Instance();
    static const bool endHandlerRegistered = std::atexit(EndWithoutDisplay) == 0;
    (void)endHandlerRegistered;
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
    GetScratchCanvas().Release();
    ShutdownRuntime();
    std::error_code ignored;
    std::filesystem::remove(ExecutableFolder() + kOldVostrafelFileName, ignored);
    return 0;
}

}  // namespace Tavrik
