#include "cloud/unlisted_charts.h"

#include "cloud/catalog_edits.h"
#include "cloud/chart_list_rows.h"
#include "cloud/rebuilt_catalogue.h"
#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"
#include "core/file_system.h"
#include "core/path.h"
#include "store/chart_library.h"

namespace Tavrik {

namespace {

// The question lists this many names; the rest are summed up by "...".
constexpr std::size_t kNamesShown = 5;
// Auxiliary charts found in the data folder are catalogued with these.
constexpr std::uint8_t kAuxiliaryBand = 6;
constexpr std::int32_t kAuxiliaryScale = 1000;

std::string ExtensionUpper(const std::string& name) { return UpperName(PathExtension(name)); }

}  // namespace

bool ForgetUnwrittenFiles(WorkspaceSession& session)
{
    std::vector<std::string> unwritten;
    for (const WorkspaceFileEntry& entry : session.files) {
        if (entry.state == Added && !FileExists(session.LocalPath(entry.name))) unwritten.push_back(entry.name);
    }
    return unwritten.empty() || session.RemoveFiles(unwritten);
}

std::vector<std::string> FindUncataloguedCharts(const WorkspaceSession& session, const ChartLibrary& library)
{
    std::vector<std::string> uncatalogued;
    for (const WorkspaceFileEntry& entry : session.files) {
        if (entry.state == Removed) continue;
        const std::string extension = ExtensionUpper(entry.name);
        if ((extension == "ODE" || extension == "OEC") && !library.HasCell(PathBaseName(entry.name)))
            uncatalogued.push_back(entry.name);
    }
    return uncatalogued;
}

std::vector<std::string> FindUnlistedCharts(const WorkspaceSession& session, const ChartLibrary& library)
{
    std::vector<std::string> unlisted = FindUncataloguedCharts(session, library);
    std::erase_if(unlisted, [&session](const std::string& name) { return !session.IsFileLocal(name); });
    return unlisted;
}

const CellEntry* CatalogueChartFile(ChartLibrary& library, const std::string& fileName)
{
    const std::string stem = PathBaseName(fileName);
    if (ExtensionUpper(fileName) == "OEC") return library.AddOecCell(stem);
    if (IsBaseMapName(stem)) return library.AddOdeSource(stem, kBaseMapBand, kBaseMapScale);
    return library.AddOdeSource(stem, kAuxiliaryBand, kAuxiliaryScale);
}

bool CatalogueAwaited(const WorkspaceSession& session, const ChartLibrary& library)
{
    const bool here = session.IsFileLocal(ChartLibrary::kCatalogFileName);
    if (session.ChartChangesWaiting() && !here) return true;
    if (RebuiltCatalogueAwaitsCharts(session, library)) return true;
    WorkspaceFileEntry listed;
    if (!session.LookupFile(ChartLibrary::kCatalogFileName, listed) || listed.state == Removed) return false;
    return !here || library.CatalogDamaged();
}

std::string UnlistedChartsQuestion(const std::vector<std::string>& unlisted)
{
    std::string text = "以下 [" + std::to_string(unlisted.size()) +
                       "] 个文件没有显示，要添加到海图中去吗？点击[否] 按钮则删除文件，点击[取消] 按钮则取消同步\r\n";
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
        text += unlisted[i] + "\r\n";
        if (i + 1 == kNamesShown) {
            text += "...";
            break;
        }
    }
    return text;
}

std::string AddUnlistedCharts(ChartLibrary& library, WorkspaceSession& session,
                              const std::vector<std::string>& unlisted)
{
    library.CloseOdeStore();
    library.CloseOecStore();
    for (const std::string& name : unlisted) {
        // A chart whose file is not here has nothing to catalogue, and marked changed it would
        // have nothing to upload: every later synchronisation would fail on it.
        if (!session.IsFileLocal(name) || !session.MarkFileChanged(name)) continue;
        if (CatalogueChartFile(library, name) != nullptr) continue;
        if (ExtensionUpper(name) == "OEC") return "添加海图失败！";
        return IsBaseMapName(PathBaseName(name)) ? "添加地图失败！" : "添加辅助图失败！";
    }
    library.RebuildIndex();
    if (session.MarkFileChanged(ChartLibrary::kCatalogFileName) && !library.SaveCatalog()) return "保存海图索引失败！";
    return {};
}

std::string DeleteUnlistedCharts(ChartLibrary& library, WorkspaceSession& session,
                                 const std::vector<std::string>& unlisted)
{
    // Only what this copy holds: the question is about charts here that the catalogue does not
    // show, and one not fetched yet is another editor's work, whatever the catalogue says.
    for (const std::string& name : unlisted)
        if (session.IsFileLocal(name)) session.RemoveFile(name);
    library.RebuildIndex();
    if (!library.SaveCatalog()) return "保存海图目录失败，为了保证数据完整性请退出编辑恢复数据！";
    return {};
}

LocalChartChanges FindLocalChartChanges(const WorkspaceSession& session)
{
    LocalChartChanges changes;
    for (const WorkspaceFileEntry& entry : session.files) {
        const std::string extension = ExtensionUpper(entry.name);
        if (extension != "ODE" && extension != "OEC") continue;
        if (entry.state == Removed) changes.removed.push_back(entry.name);
        if (entry.state == Modified || entry.state == Added) changes.imported.push_back(entry.name);
    }
    return changes;
}

std::string KeepLocalCharts(ChartLibrary& library, WorkspaceSession& session, bool& changed)
{
    changed = false;
    if (!session.ChartChangesWaiting() || !session.IsFileLocal(ChartLibrary::kCatalogFileName)) return {};
    const LocalChartChanges charts = FindLocalChartChanges(session);
    for (const std::string& name : charts.removed) changed = library.RemoveCell(PathBaseName(name)) || changed;
    library.CloseOdeStore();
    library.CloseOecStore();
    for (const std::string& name : charts.imported) {
        if (library.HasCell(PathBaseName(name))) continue;
        // Recorded as changed or added here already: only the catalogue entry is made again.
        changed = CatalogueChartFile(library, name) != nullptr || changed;
    }
    if (changed) {
        library.RebuildIndex();
        if (!session.RecordRecoveredChange(ChartLibrary::kCatalogFileName) || !library.SaveCatalog()) {
            library.LoadCatalog();
            return "保存海图索引失败！";
        }
    }
    // Should the settings refuse this, the next load finds the charts back already.
    session.ForgetChartChangesWaiting();
    return {};
}

std::string SynchroniseMessage(int code)
{
    switch (code) {
    case kStorageOk: return "同步成功！";
    case kStorageNetworkError: return "网络错误！";
    case kStorageWrongUser: return "用户名或密码错误！";
    case kStorageBadArgument: return "非法的参数！";
    case kStorageLockedByOther: return "空间已被别人锁定，请结束当前编辑再重新开始！";
    case kStorageNoRoom: return "空间容量不足！";
    case kStorageTooLarge: return "要同步文件太大，建议分成多个小文件导入后再上传！";
    default: return "未知错误！";
    }
}

}  // namespace Tavrik
