#include "cloud/interrupted_import.h"

#include "core/file_system.h"
#include "core/path.h"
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

// Deletes the files of the data folder that match `pattern`; their paths.
std::vector<std::string> RemoveMatching(const std::string& dataFolder, const std::string& pattern)
{
    std::vector<std::string> found;
    Tavrik::ListFiles(dataFolder, pattern, found, false);
    for (const std::string& path : found) Tavrik::RemoveFile(path);
    return found;
}

// Deletes the stores of drawings' conversions that did not finish; the names of their charts.
std::vector<std::string> RemoveUnfinishedConversions(const std::string& dataFolder)
{
    std::string pattern = kConversionStorePrefix;
    pattern += "*.ode";
    std::vector<std::string> charts;
    for (const std::string& path : RemoveMatching(dataFolder, pattern))
        charts.push_back(Tavrik::PathBaseName(path).substr(sizeof kConversionStorePrefix - 1));
    return charts;
}

std::string UnfinishedConversionsText(const std::vector<std::string>& charts)
{
    std::string names;
    for (const std::string& chart : charts) names += (names.empty() ? "“" : "、“") + chart + "”";
    return "上次导入AutoCAD图纸" + names + "时程序被中断，导入没有完成，请重新导入。";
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
        const bool removed = !RemoveMatching(dataFolder, pattern).empty();
        cellLeftUnfinished = cellLeftUnfinished || (removed && pattern == kCellTemporaryPattern);
    }
    const std::vector<std::string> drawings = RemoveUnfinishedConversions(dataFolder);
    const std::string folder = config.GetConfigText(kRunningImportKey);
    if (!folder.empty()) config.SetConfigText(kRunningImportKey, "");
    std::string message;
    if (!folder.empty() || cellLeftUnfinished) {
        const std::string from = folder.empty() ? "" : "从“" + folder + "”";
        message = "上次" + from + "导入海图时程序被中断，导入没有完成：已导入的海图都已保留，其余的请重新导入。";
    }
    if (!drawings.empty()) message += (message.empty() ? "" : "\n") + UnfinishedConversionsText(drawings);
    return message;
}
