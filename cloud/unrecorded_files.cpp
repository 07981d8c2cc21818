/*
 * Scans one folder, without its subfolders, for workspace files missing from a set of known names,
 * testing the name before asking the file system about type and size.
 */
#include "cloud/unrecorded_files.h"

#include "cloud/workspace_session.h"
#include "store/chart_library.h"
#include "store/data_folder_name.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The overlay stores' files (corrections, routes, notices).
constexpr const char* kOverlayStoreNames[] = {"correct.lst", "route.lst", "announce.lst"};

}  // namespace

bool IsWorkspaceFileName(const std::string& name)
{
    std::string baseName;
    return Tavrik::ClassifyChartFile(name, baseName) != Tavrik::kChartFileOther ||
           std::ranges::find(kOverlayStoreNames, name) != std::end(kOverlayStoreNames);
}

std::vector<std::string> UnrecordedLocalFiles(const std::string& dataFolder, const std::set<std::string>& known)
{
    std::vector<std::string> found;
    std::error_code failed;
    // If the folder cannot be opened, the iterator equals the end and the result is empty.
    for (const auto& item : std::filesystem::directory_iterator(dataFolder, failed)) {
        const std::string name = item.path().filename().string();
        std::error_code ignored;
        // On failure file_size returns the largest value, not 0, so a regular file of unreadable
        // size is still listed.
        if (!Tavrik::IsDataFolderName(name) || !IsWorkspaceFileName(name) || known.contains(UpperName(name)) ||
            !item.is_regular_file(ignored) || item.file_size(ignored) == 0)
            continue;
        found.push_back(name);
    }
    std::ranges::sort(found);
    return found;
}
