// The installed workspace and settings links, the behaviour without them, and the map view's
// dirty mark.
#include "store/chart_settings_link.h"
#include "store/workspace_link.h"

namespace Tavrik {
namespace {

// Constant-initialised: null before any static constructor could ask.
constinit WorkspaceLink* installedWorkspace = nullptr;
constinit ChartSettingsLink* installedSettings = nullptr;

}  // namespace

WorkspaceLink* GetWorkspaceLink() noexcept { return installedWorkspace; }

void SetWorkspaceLink(WorkspaceLink* link) noexcept { installedWorkspace = link; }

bool IsWorkspaceFileLocal(const std::string& fileName)
{
    return installedWorkspace == nullptr || installedWorkspace->IsFileLocal(fileName);
}

bool IsInSyncWorkspaceFile(const std::string& path)
{
    return installedWorkspace != nullptr && installedWorkspace->IsInSyncFile(path);
}

void MarkWorkspaceFileChanged(const std::string& fileName)
{
    if (installedWorkspace != nullptr) installedWorkspace->MarkFileChanged(fileName);
}

bool MatchesWorkspaceCopy(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    return installedWorkspace == nullptr || installedWorkspace->MatchesWorkspaceCopy(fileName, bytes);
}

void ReportDamagedWorkspaceFile(const std::string& fileName)
{
    if (installedWorkspace != nullptr) installedWorkspace->ReportDamagedFile(fileName);
}

void ReportUnavailableWorkspaceFile(const std::string& fileName)
{
    if (installedWorkspace != nullptr) installedWorkspace->ReportUnavailableFile(fileName);
}

void ReportUnreadableWorkspaceFile(const std::string& fileName, int systemError)
{
    if (installedWorkspace != nullptr) installedWorkspace->ReportUnreadableFile(fileName, systemError);
}

bool WorkspaceHoldsOtherCopy(const std::string& fileName, const std::string& path)
{
    return installedWorkspace != nullptr && installedWorkspace->HoldsOtherCopy(fileName, path);
}

bool RecordRebuiltWorkspaceFile(const std::string& fileName)
{
    return installedWorkspace == nullptr || installedWorkspace->RecordRebuiltFile(fileName);
}

bool MarkChartDirty(const std::atomic<bool>& attached, std::atomic<bool>& dirty) noexcept
{
    if (!attached.load()) return false;
    return dirty.exchange(true);
}

ChartSettingsLink* GetChartSettingsLink() noexcept { return installedSettings; }

void SetChartSettingsLink(ChartSettingsLink* link) noexcept { installedSettings = link; }

}  // namespace Tavrik
