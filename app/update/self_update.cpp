#include "app/update/self_update.h"

#include <unistd.h>

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <utility>

#include "app/chart_window/chart_view.h"
#include "app/shell/program_files.h"
#include "app/update/version_form.h"
#include "cloud/pending_message.h"
#include "cloud/update_tasks.h"
#include "core/code_page.h"
#include "core/path.h"
#include "core/task_manager.h"
#include "platform/detached_process.h"
#include "platform/program_version.h"
#include "platform/widgets/message_box.h"
#include "store/config_db.h"
#include "ui/toolkit/confirm_form.h"

namespace Tavrik {

namespace {

namespace fs = std::filesystem;

constexpr char kUpdateFolderName[] = "update/";
constexpr char kShell[] = "/bin/sh";

void StartScript(const UpdateScriptPlan& plan)
{
    StartDetached(kShell, {plan.script}, plan.workingFolder);
}

UpdateScriptStarter& ScriptStarter()
{
    static UpdateScriptStarter starter = &StartScript;
    return starter;
}

// The running executable's folder, ending in a separator: the update replaces the program where
// it runs from, also when its application folder lives elsewhere (an installed program's is in
// the user's data folder).
std::string ExecutableFolder()
{
    return GetModuleDirectoryUtf8("");
}

// Ends the main window's loop, once the tap that asked for it has been handled; the program then
// quits as from the close box.
void QuitProgram()
{
    if (g_chartView == nullptr) return;
    QWidget* mainWindow = g_chartView->window();
    QTimer::singleShot(0, mainWindow, [mainWindow] { mainWindow->close(); });
}

void Restart(const char* scriptName)
{
    const UpdateScriptPlan plan = UpdatePlan(scriptName);
    // Without its script nothing would replace the program or start it again: quitting would
    // only end the user's work. The program says so and stays (a program installed for all
    // users cannot replace itself).
    if (!WriteUpdateScript(plan)) {
        ShowError(g_chartView, kUpdateWriteFailedText);
        return;
    }
    QuitProgram();
    if (ScriptStarter()) ScriptStarter()(plan);
}

std::string ManifestVersion(const nlohmann::json& manifest)
{
    const auto it = manifest.is_object() ? manifest.find("version") : manifest.end();
    return it != manifest.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string UpdateFolder()
{
    return g_appFolder + kUpdateFolderName;
}

UpdateScriptPlan UpdatePlan(const char* scriptName)
{
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    const std::string folder = ExecutableFolder();
    UpdateScriptPlan plan;
    plan.script = folder + scriptName;
    plan.handOffFile = folder + kHandOffFileName;
    plan.executable = folder + self.filename().string();
    plan.backup = folder + kUpdateBackupFileName;
    plan.updateFolder = UpdateFolder();
    plan.workingFolder = folder;
    plan.oldProcess = static_cast<long>(getpid());
    return plan;
}

void StartUpdateCheck()
{
    TaskManager::Instance().Submit(new OP::UpdateTask(GetFileVersionString(), [](const nlohmann::json& manifest) {
        if (g_chartView != nullptr) g_chartView->host.ShowForm(std::make_unique<UI::VersionForm>(manifest));
    }));
}

void InstallUpdate(UI::VersionForm& form, const nlohmann::json& manifest)
{
    if (form.Host() == nullptr) return;
    if (StagedUpdateMatches(UpdateFolder(), ManifestVersion(manifest))) {
        Restart(kInstallScriptFileName);
    } else {
        // A staged file of another version is never installed: it goes, and the wanted one comes.
        RemoveStagedUpdate(UpdateFolder());
        TaskManager::Instance().Submit(new OP::DownLoadTask(manifest, &OnUpdateDownloaded));
        PostPendingMessage(OP::kDownloadStartedText);
    }
    form.Close();
}

void OnUpdateDownloaded(const nlohmann::json& manifest, const std::string& executable)
{
    if (!StageUpdate(UpdateFolder(), executable, ManifestVersion(manifest))) {
        ShowError(g_chartView, kUpdateWriteFailedText);
        return;
    }
    if (g_chartView == nullptr) return;
    auto form = std::make_unique<ConfirmForm>();
    if (form->titleView != nullptr) form->titleView->caption = FromUtf8(kUpdateDoneTitle);
    if (form->messageView != nullptr) form->messageView->text = u" " + FromUtf8(kUpdateRestartText);
    form->onConfirm = &WriteUpdateBatchAndRestart;
    g_chartView->host.ShowForm(std::move(form));
}

void WriteUpdateBatchAndRestart()
{
    Restart(kHandOffFileName);
}

UpdateScriptStarter SetUpdateScriptStarter(UpdateScriptStarter starter)
{
    return std::exchange(ScriptStarter(), std::move(starter));
}

}  // namespace Tavrik
