// The window's side of the self-update: the check at start-up, the version form's "更新", the
// "下载完毕" question, and the restart through the update script.
//
// The downloaded executable waits in the update folder of the application folder; the update
// script (the hand-off file "udpvostrafel.sh" beside the executable, or "updatevostrafel.sh" when
// an executable already downloaded for this version is installed at once) replaces the
// executable after the program has quit, and starts it again.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/update_staging.h"

namespace UI {
class VersionForm;
}

namespace Tavrik {

class uiHost;

inline constexpr char kUpdateDoneTitle[] = "下载完毕";
inline constexpr char kUpdateRestartText[] = "需要重启Vostrafel";
inline constexpr char kUpdateWriteFailedText[] = "无法写入更新文件，更新没有完成！";

// The application folder's update folder, ending in a separator.
std::string UpdateFolder();

// What a script of the given name beside the executable works on, for this process.
UpdateScriptPlan UpdatePlan(const char* scriptName);

// Submits the update check; a newer (or any other) version is offered in the chart window.
void StartUpdateCheck();

// "更新": installs an executable already downloaded for the manifest's version at once, or
// downloads it; the form closes either way.
void InstallUpdate(UI::VersionForm& form, const nlohmann::json& manifest);

// The download is complete: stages it and asks whether to restart, or says that it could not be
// written.
void OnUpdateDownloaded(const nlohmann::json& manifest, const std::string& executable);

// "确定" of "下载完毕": writes the update script, starts it, and quits the program.
void WriteUpdateBatchAndRestart();

// Starts a written update script detached; tests install their own and get the previous one.
using UpdateScriptStarter = std::function<void(const UpdateScriptPlan& plan)>;
UpdateScriptStarter SetUpdateScriptStarter(UpdateScriptStarter starter);

}  // namespace Tavrik
