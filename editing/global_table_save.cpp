// The save step of global.ftb and global.smc; see global_table_save.h.
#include "editing/global_table_save.h"

#include "cloud/workspace_session.h"
#include "store/chart_library.h"
#include "store/data_file.h"

// Saves a table in ordered steps, going on only after success. After a failed write the session
// already has the file marked as changed, while the open cells are left open.
GlobalTableSave SaveGlobalTable(WorkspaceSession& session, const std::string& fileName,
                                const std::vector<std::uint8_t>& bytes)
{
    if (!session.MarkFileChanged(fileName)) return GlobalTableSave::kRefused;
    if (!Tavrik::ReplaceDataFile(session.LocalPath(fileName), bytes)) return GlobalTableSave::kWriteFailed;
    Tavrik::GetChartLibrary().CloseOecStore();
    return GlobalTableSave::kSaved;
}
