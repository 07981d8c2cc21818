// The save step of the two chart-wide tables the user edits, global.ftb (hidden objects) and
// global.smc (display scales): the session is told first, and only a change it accepts is
// written. So a refused change leaves the previous file in place, and a file the session counts
// as in sync is never changed behind its back.
//
// Runs with the render thread paused (inside UpdateAndRedrawAll): the open cells are closed after
// the write so that their drawing copies of the table are rebuilt from the new file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WorkspaceSession;

enum class GlobalTableSave {
    kSaved,
    kRefused,       // the session did not accept the change: nothing was written
    kWriteFailed,   // accepted, but the file could not be replaced: the old copy stays
};

// Marks `fileName` as changed in `session`, then replaces <data folder><fileName> with `bytes`
// atomically and closes the chart library's open cells.
GlobalTableSave SaveGlobalTable(WorkspaceSession& session, const std::string& fileName,
                                const std::vector<std::uint8_t>& bytes);
