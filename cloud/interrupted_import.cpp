#include "cloud/interrupted_import.h"

#include "core/file_system.h"
#include "store/data_file.h"
#include "store/sqlite_base.h"

#include <vector>

namespace {

// The names unfinished writes leave behind; the suffixes are the writers' own (the cell writer,
// the shapefile import) and the prefixes the download task's and the small files' replacement.
// An auxiliary chart being built is a SQLite store: killed inside a transaction it leaves its
// rollback journal beside it, which goes with it. Only that store's journal: the journal of a
// store in use holds what SQLite rolls back when the store is opened next.
const std::string kTemporaryPatterns[] = {"*.oec.tmp", "*.ode.importing-journal", "*.ode.importing", ".download-*",
                                          std::string(Tavrik::kReplacementPrefix) + "*"};
// An unfinished cell of a folder import: its presence alone tells that an import was killed.
constexpr char kCellTemporaryPattern[] = "*.oec.tmp";

// Deletes the files of the data folder that match `pattern`; how many there were.
std::size_t RemoveMatching(const std::string& dataFolder, const std::string& pattern)
{
    std::vector<std::string> found;
    Tavrik::ListFiles(dataFolder, pattern, found, false);
    for (const std::string& path : found) Tavrik::RemoveFile(path);
    return found.size();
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
        const std::size_t removed = RemoveMatching(dataFolder, pattern);
        cellLeftUnfinished = cellLeftUnfinished || (removed > 0 && pattern == kCellTemporaryPattern);
    }
    const std::string folder = config.GetConfigText(kRunningImportKey);
    if (!folder.empty()) config.SetConfigText(kRunningImportKey, "");
    if (folder.empty() && !cellLeftUnfinished) return {};
    const std::string from = folder.empty() ? "" : "从“" + folder + "”";
    return "上次" + from + "导入海图时程序被中断，导入没有完成：已导入的海图都已保留，其余的请重新导入。";
}
