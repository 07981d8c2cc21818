// The user's data folder and the choice between it and the program's own folder.
#include "platform/user_data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Tavrik {
namespace {

std::string WithSeparator(std::string path)
{
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// The folder is there or made, and this user may create files in it.
bool WritableFolder(const std::filesystem::path& folder)
{
    std::error_code failed;
    if (!std::filesystem::is_directory(folder, failed)) {
        return false;
    }
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string UserDataFolder()
{
    std::filesystem::path folder;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        folder = dataHome;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        folder = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    std::error_code failed;
    if (!std::filesystem::is_directory(folder, failed)) {
        std::filesystem::create_directories(folder, failed);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failed);
    }
    return WritableFolder(folder) ? WithSeparator(folder.string()) : std::string();
}

std::string ApplicationRootFolder(const std::string& programFolder, const std::string& folderName)
{
    const std::filesystem::path own(programFolder);
    std::error_code failed;
    const std::filesystem::path application = own / folderName;
    const bool usable = std::filesystem::exists(application, failed) ? WritableFolder(application) : WritableFolder(own);
    return usable ? WithSeparator(programFolder) : UserDataFolder();
}

}  // namespace Tavrik
