// What the user is told of files that cannot be read.
#include "cloud/unreadable_files.h"

#include "core/path.h"

#include <cerrno>
#include <system_error>

namespace {

// Why the system refuses the file, for the user.
std::string RefusalText(int systemError)
{
    // Zero has its own case because the default would append the system's message for errno 0,
    // which describes no failure.
    switch (systemError) {
    case 0: return "系统拒绝读取它";
    case EACCES:
    case EPERM: return "没有读取它的权限";
    case EIO: return "磁盘读取错误";
    default: return "系统错误：" + std::generic_category().message(systemError);
    }
}

bool IsChartFile(const std::string& name)
{
    const std::string extension = Tavrik::PathExtension(name);
    return extension == "oec" || extension == "ode";
}

std::string UnreadableFileText(const UnreadableFile& file)
{
    // The errno is used only in this branch; for a workspace copy the text depends on the file's
    // extension alone.
    if (!file.workspaceCopy)
        return "数据文件 " + file.name + " 无法读取（" + RefusalText(file.systemError) + "），将不会显示；排除问题后请重新启动程序。";
    if (IsChartFile(file.name)) return "工作空间中的海图文件 " + file.name + " 已损坏，无法读取，需要重新导入该海图。";
    return "工作空间中的数据文件 " + file.name + " 已损坏，无法读取。";
}

}  // namespace

std::string UnreadableFilesMessage(const std::vector<UnreadableFile>& files)
{
    std::string text;
    // The separator goes before each line but the first, so an empty list gives an empty text.
    for (const UnreadableFile& file : files) text += (text.empty() ? "" : "\n") + UnreadableFileText(file);
    return text;
}
