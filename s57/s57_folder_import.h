// The import of a folder of S-57 exchange files, as the import dialog runs it: the folder is
// checked and its base cells ("*.000") collected; then each cell is read with its updates,
// checked against the workspace (skip or replace) and, when its updates stop short, put to the
// user, and imported by an S57ImportJob run through UpdateAndRedrawAll. What needs the user
// (questions, progress) goes through S57ImportPrompts, so the loop itself holds every decision
// and is tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WorkspaceSession;

namespace Tavrik {

// The code pages the reader decodes texts with: 0 the ANSI code page, 936, 1252, and 65001 for
// texts that already are UTF-8.
bool IsImportCodePage(std::int32_t codePage) noexcept;

// The options of one import, as the dialog's controls give them.
struct S57ImportOptions {
    bool applyUpdates = true;
    bool recursive = true;
    std::uint8_t productSpec = 1;  // kProductEnc or kProductInlandEnc
    bool sphere = false;
    std::int32_t codePage = 0;     // IsImportCodePage
};

// The user's answer to a cell the workspace already holds.
enum class SkipOrReplace { Stop = 0, Skip = 1, Replace = 2 };

// Everything the import asks of the user, on the UI thread.
class S57ImportPrompts {
public:
    virtual ~S57ImportPrompts() = default;
    // Before cell `index` (0-based) of `count` is read; the window may repaint here.
    virtual void CellStarting(int index, int count, const std::string& cellName) = 0;
    // The cell at `path` cannot be read; true to go on with the next one.
    virtual bool ContinueAfterReadFailure(const std::string& path) = 0;
    // The workspace holds the cell already; `applyToAll` (false on entry) extends the answer to
    // every later such cell.
    virtual SkipOrReplace AskSkipOrReplace(const std::string& cellName, bool& applyToAll) = 0;
    // The cell's updates stop short (`report`, from UpdatesStopShortReport, says which were not
    // applied and why); true to import it with the updates merged before the stop, false to
    // leave it out and go on with the next cell.
    virtual bool ImportWithUpdatesMissing(const std::string& cellName, const std::string& report) = 0;
};

// How an import ended.
enum class S57ImportEnd {
    Completed,  // every cell was looked at, or the user declined to go on after a read failure
    Stopped,    // the user chose to stop at a cell the workspace holds
    Failed,     // a job failed: `message` says which and the import ended there
};

struct S57ImportOutcome {
    S57ImportEnd end = S57ImportEnd::Completed;
    std::string message;                // the failed job's message
    std::vector<std::string> imported;  // cell names, in import order
    std::vector<std::string> skipped;   // cells not imported: unreadable, cancelled, skipped, or
                                        // left out for their updates
};

// Collects the base cells of `folder` (UTF-8) into `cells`; an empty result means they are
// there, else it is the message that refuses the folder.
std::string CollectS57Cells(const std::string& folder, bool recursive, std::vector<std::string>& cells);

// Imports `cells` (paths from CollectS57Cells) one after the other into the chart library and
// the data folder of `session`.
S57ImportOutcome ImportS57Cells(const std::vector<std::string>& cells, const S57ImportOptions& options,
                                WorkspaceSession& session, S57ImportPrompts& prompts);

}  // namespace Tavrik
