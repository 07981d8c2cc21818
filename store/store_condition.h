// Whether an SQLite file of the program (an overlay store, the settings database) can be trusted
// before it is read. SQLite reads a cut or overwritten file page by page and reports the damage
// only when a query reaches a bad page, often as an empty or shortened answer that the caller
// cannot tell from a good one; so a file is checked as a whole, once, when it is loaded.
#pragma once

#include <string>

namespace Tavrik {

enum class FileCondition {
    kIntact,       // SQLite's integrity check finds nothing wrong
    kDamaged,      // not an SQLite database, or the check finds faults
    kUnavailable,  // missing, or held locked by another program: nothing is known of it now
};

// What an SQLite result code that made a read fail says of the file: kUnavailable for a lock
// another connection holds, a file the system would not open or read now, or no memory;
// kDamaged for anything else (not a database, malformed, or a query that found no fault yet
// did not get what it needed).
FileCondition SqliteFailureCondition(int code);

// Checks the SQLite file at `path` ("PRAGMA integrity_check"). It changes nothing, except that a
// transaction a killed writer left in the file's journal is rolled back first, as any opening
// of the file does. Its cost grows with the file: for the program's stores and settings, not
// for charts.
FileCondition CheckSqliteFile(const std::string& path);

}  // namespace Tavrik
