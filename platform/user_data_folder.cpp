// The user's data folder and the choice between it and the program's own folder.
#include "platform/user_data_folder.h"

#include <fcntl.h>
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

// This user, with the rights the program runs with, may create, replace and delete entries at
// the path.
bool MayWrite(const std::filesystem::path& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The folder is there and this user may create files in it.
bool WritableFolder(const std::filesystem::path& folder)
{
    std::error_code failed;
    if (!std::filesystem::is_directory(folder, failed)) {
        return false;
    }
    return MayWrite(folder) && ::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) == 0;
}

// The application folder and everything directly in it (the settings, the data folder) may be
// written.
bool WritableApplicationFolder(const std::filesystem::path& folder)
{
    if (!WritableFolder(folder)) {
        return false;
    }
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        if (entry.is_directory(failed) ? !WritableFolder(entry.path()) : !MayWrite(entry.path())) {
            return false;
        }
    }
    return !failed;
}

// The application folder inside `root`: usable when it is a folder this user may write, or when
// there is none and `root` lets one be made.
ApplicationRoot ChooseIn(const std::filesystem::path& root, const std::string& folderName)
{
    std::error_code failed;
    const std::filesystem::path application = root / folderName;
    const auto status = std::filesystem::status(application, failed);
    if (std::filesystem::is_directory(status)) {
        if (WritableApplicationFolder(application)) {
            return {WithSeparator(root.string()), {}};
        }
        return {{}, application.string()};
    }
    if (!std::filesystem::exists(status) && WritableFolder(root)) {
        return {WithSeparator(root.string()), {}};
    }
    return {};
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

ApplicationRoot ApplicationRootFolder(const std::string& programFolder, const std::string& folderName)
{
    ApplicationRoot beside = ChooseIn(programFolder, folderName);
    if (!beside.folder.empty() || !beside.unwritable.empty()) {
        return beside;
    }
    // An installed program's folder is not the user's to write, nor to hold a file of that name.
    const std::string userData = UserDataFolder();
    return userData.empty() ? ApplicationRoot{} : ChooseIn(userData, folderName);
}

}  // namespace Tavrik
