#include "cloud/set_aside_changes.h"

#include "cloud/name_list.h"
#include "core/file_system.h"
#include "core/path.h"

#include <cstdio>

namespace {

// Marks the set-aside copy of a workspace file: "local changes".
constexpr char kSetAsideMark[] = ".本地修改-";

}  // namespace

std::string SetAsideName(const std::string& dataFolder, const std::string& fileName, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string base = fileName + kSetAsideMark + stamp;
    std::string name = base;
    for (int copy = 2; Tavrik::FileExists(dataFolder + name); ++copy) name = base + "-" + std::to_string(copy);
    return name;
}

std::string SetAsideMessage(const std::vector<SetAsideChange>& changes)
{
    std::string replaced;
    std::string unrecorded;
    // Unrecorded files the workspace does not hold: the stores first, which are few, then the
    // charts, which may be hundreds.
    std::vector<std::string> addedStores;
    std::vector<std::string> addedCharts;
    for (const SetAsideChange& change : changes) {
        if (change.unrecorded && change.keptAs.empty()) {
            const std::string extension = Tavrik::PathExtension(change.name);
            (extension == "oec" || extension == "ode" ? addedCharts : addedStores).push_back(change.name);
            continue;
        }
        if (change.unrecorded) {
            unrecorded += "\n" + change.name + "：本地的版本已另存为数据文件夹中的 " + change.keptAs;
            continue;
        }
        replaced += "\n" + change.name + "：";
        replaced += change.keptAs.empty() ? "本地的删除已取消" : "本地的修改已另存为数据文件夹中的 " + change.keptAs;
    }
    std::string text;
    if (!replaced.empty()) text = "以下文件已被别人修改并同步，为了不覆盖别人的修改，已保留服务器上的版本：" + replaced;
    if (!unrecorded.empty()) {
        text += text.empty() ? "" : "\n";
        text += "文件列表中没有以下本地文件的记录，它们与服务器上的版本不同，可能含有未同步的修改；"
                "已保留服务器上的版本：" +
                unrecorded;
    }
    if (!addedStores.empty() || !addedCharts.empty()) {
        text += text.empty() ? "" : "\n";
        text += "文件列表中没有以下本地文件的记录，工作空间中也没有它们，可能含有未同步的修改；"
                "已作为本地添加的文件保留，将在下次同步时上传：" +
                NameLines(addedStores);
        if (!addedCharts.empty()) text += "\n海图（不在海图索引中的，同步时询问是否添加到海图中）：" + NameLines(addedCharts);
    }
    return text;
}
