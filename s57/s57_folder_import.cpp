// The folder import loop; see s57_folder_import.h.
#include "s57/s57_folder_import.h"

#include "cloud/workspace_session.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "core/path.h"
#include "portrayal/view/update_and_redraw.h"
#include "s57/s57_import_job.h"
#include "s57/s57_reader.h"
#include "s57/s57_update_report.h"
#include "store/s57_dictionary.h"

namespace Tavrik {

bool IsImportCodePage(std::int32_t codePage) noexcept
{
    return codePage == kCodePageAnsi || codePage == kCodePageGbk || codePage == kCodePageWestern ||
           codePage == kCodePageUtf8;
}

std::string CollectS57Cells(const std::string& folder, bool recursive, std::vector<std::string>& cells)
{
    cells.clear();
    if (folder.empty()) return "输入目录不能为空！";
    if (GetPathKind(Utf8ToWide(folder, kCodePageUtf8)) != kPathFolder) return "输入目录非法！";
    ListFiles(folder, "*.000", cells, recursive);
    if (cells.empty()) return "输入目录中没有S57文件！";
    return {};
}

namespace {

// True when the workspace lists the cell as present (any state but removed).
bool WorkspaceHoldsCell(const WorkspaceSession& session, const std::string& cellName)
{
    WorkspaceFileEntry entry;
    return session.LookupFile(cellName + ".oec", entry) && entry.state != Removed;
}

}  // namespace

S57ImportOutcome ImportS57Cells(const std::vector<std::string>& cells, const S57ImportOptions& options,
                                WorkspaceSession& session, S57ImportPrompts& prompts)
{
    S57ImportOutcome outcome;
    bool skipAll = false;
    bool replaceAll = false;
    const int count = static_cast<int>(cells.size());
    for (int i = 0; i < count; ++i) {
        const std::string& path = cells[static_cast<std::size_t>(i)];
        const std::string name = PathBaseName(path);
        prompts.CellStarting(i, count, name);

        S57Reader reader(&g_dictionary, options.codePage);
        if (!reader.ReadCell(path, options.applyUpdates)) {
            outcome.skipped.push_back(name);
            // A cell that an update cancels is withdrawn by its producer: left out silently.
            if (reader.cancelled) continue;
            if (prompts.ContinueAfterReadFailure(path)) continue;
            break;
        }

        if (WorkspaceHoldsCell(session, name) && !replaceAll) {
            if (skipAll) {
                outcome.skipped.push_back(name);
                continue;
            }
            bool applyToAll = false;
            const SkipOrReplace choice = prompts.AskSkipOrReplace(name, applyToAll);
            if (choice == SkipOrReplace::Stop) {
                outcome.end = S57ImportEnd::Stopped;
                return outcome;
            }
            if (choice == SkipOrReplace::Skip) {
                skipAll = applyToAll;
                outcome.skipped.push_back(name);
                continue;
            }
            replaceAll = applyToAll;
        }

        // A cell without all its corrections is not shown as current unless the user says so.
        if (UpdatesStopShort(reader) && !prompts.ImportWithUpdatesMissing(name, UpdatesStopShortReport(reader))) {
            outcome.skipped.push_back(name);
            continue;
        }

        // No background download may write into the data folder or the catalogue meanwhile.
        CancelWorkspaceDownloads();
        std::string result;
        const S57ImportJob job{&session, name, &reader, options.productSpec, options.sphere, &result};
        UpdateAndRedrawAll([&job] { job.Run(); });
        if (!result.empty()) {
            outcome.end = S57ImportEnd::Failed;
            outcome.message = result;
            return outcome;
        }
        outcome.imported.push_back(name);
    }
    return outcome;
}

}  // namespace Tavrik
