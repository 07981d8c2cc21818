#include "cloud/interrupted_import.h"

#include "cloud/catalog_edits.h"
#include "core/file_system.h"
#include "store/chart_library.h"
#include "store/data_file.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/sqlite_base.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The names unfinished writes leave behind; the suffixes are the writers' own (the cell writer,
// the shapefile import) and the prefixes the download task's and the small files' replacement.
const std::string kTemporaryPatterns[] = {"*.oec.tmp", "*.ode.importing", ".download-*",
                                          std::string(Tavrik::kReplacementPrefix) + "*"};
// An unfinished cell of a folder import: its presence alone tells that an import was killed.
constexpr char kCellTemporaryPattern[] = "*.oec.tmp";
// The files that earlier versions replaced through a temporary "<name>.XXXXXX" beside them,
// with mkstemp's six random letters and digits: such leftovers may still lie in a data folder.
constexpr const char* kReplacedFiles[] = {Tavrik::ChartLibrary::kCatalogFileName, Tavrik::ObjectScaleTable::kFileName,
                                          Tavrik::kHiddenObjectFileName, Tavrik::kBaseMapFileName};
constexpr std::size_t kRandomLetters = 6;

// Deletes the files of the data folder that match `pattern` and `accept`; how many there were.
template <typename Accept>
std::size_t RemoveMatching(const std::string& dataFolder, const std::string& pattern, Accept accept)
{
    std::vector<std::string> found;
    Tavrik::ListFiles(dataFolder, pattern, found, false);
    std::erase_if(found, [&](const std::string& path) { return !accept(path.substr(path.find_last_of('/') + 1)); });
    for (const std::string& path : found) Tavrik::RemoveFile(path);
    return found.size();
}

bool IsLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

RunningImportMark::RunningImportMark(Tavrik::SqliteBase& config, const std::string& folder) : config_(config)
{
    config_.SetConfigText(kRunningImportKey, folder);
}

RunningImportMark::~RunningImportMark() { config_.SetConfigText(kRunningImportKey, ""); }

std::string RecoverInterruptedImport(Tavrik::SqliteBase& config, const std::string& dataFolder)
{
    bool cellLeftUnfinished = false;
    for (const std::string& pattern : kTemporaryPatterns) {
        const std::size_t removed = RemoveMatching(dataFolder, pattern, [](const std::string&) { return true; });
        cellLeftUnfinished = cellLeftUnfinished || (removed > 0 && pattern == kCellTemporaryPattern);
    }
    for (const std::string replaced : kReplacedFiles) {
        RemoveMatching(dataFolder, replaced + "." + std::string(kRandomLetters, '?'), [&](const std::string& name) {
            // The wildcard ignores letter case and takes any character: only the exact name with
            // six letters or digits behind it is a leftover.
            if (name.size() != replaced.size() + 1 + kRandomLetters || name.rfind(replaced, 0) != 0) return false;
            return std::ranges::all_of(std::string_view(name).substr(name.size() - kRandomLetters), IsLetterOrDigit);
        });
    }
    const std::string folder = config.GetConfigText(kRunningImportKey);
    if (!folder.empty()) config.SetConfigText(kRunningImportKey, "");
    if (folder.empty() && !cellLeftUnfinished) return {};
    const std::string from = folder.empty() ? "" : "从“" + folder + "”";
    return "上次" + from + "导入海图时程序被中断，导入没有完成：已导入的海图都已保留，其余的请重新导入。";
}
