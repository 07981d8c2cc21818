// A program killed in the middle of writing workspace files leaves their temporaries in the data
// folder: the cell a folder import was converting ("<cell>.oec.tmp"), an auxiliary chart being
// built ("<name>.ode.importing", with its "-journal" when killed inside a transaction), a download
// not yet moved into place (".download-..."), the new bytes of cells.cat, a global table or the
// base map not yet renamed over the old file (".writing-<name>.XXXXXX"), the converted store of
// an AutoCAD drawing still coming down (".converting-<chart>.ode"). Nothing else ever removes
// them. Each of these names is one that no chart's file can have, so that the clean-up never
// takes a chart for a leftover, whatever the chart is called. A folder import also marks itself in the settings while it runs, so that the next start
// can say it did not finish (a kill between two cells leaves no temporary); a drawing's store
// names the chart whose import did not finish.
#pragma once

#include <string>

namespace Tavrik {
class SqliteBase;
}

// Settings key holding the folder of the S-57 import that is running; empty when none is.
inline constexpr char kRunningImportKey[] = "TAVRIK.IMPT";

// What the store of a drawing's conversion is named by until the whole store has come: this
// prefix and the chart's name. The leading dot keeps it apart from every chart: a chart's name
// never begins with one (an import refuses such a name, and the data folder takes no workspace
// file so named), so neither the start's clean-up nor a conversion ever touches a chart of the
// user's under this name.
inline constexpr char kConversionStorePrefix[] = ".converting-";

// Marks a folder import as running for as long as the object lives. The mark is written and
// cleared outside any transaction; a failed write only loses the message of the next start.
class RunningImportMark {
public:
    RunningImportMark(Tavrik::SqliteBase& config, const std::string& folder);
    ~RunningImportMark();
    RunningImportMark(const RunningImportMark&) = delete;
    RunningImportMark& operator=(const RunningImportMark&) = delete;

private:
    Tavrik::SqliteBase& config_;
};

// At start, before anything writes to the data folder (with its trailing separator): deletes the
// temporaries left there and clears the mark. Returns what the user is told, empty when no import
// was interrupted: the folder import and each chart of a drawing whose import did not finish.
std::string RecoverInterruptedImport(Tavrik::SqliteBase& config, const std::string& dataFolder);
