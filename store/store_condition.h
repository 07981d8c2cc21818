// Whether a file of the program (an overlay store, an auxiliary chart, a chart cell, the settings
// database) can be trusted before it is read, and what a failure to read it says of it. SQLite
// reads a cut or overwritten file page by page and reports the damage only when a query reaches a
// bad page, often as an empty or shortened answer that the caller cannot tell from a good one; so
// an SQLite file is checked as a whole, once, when it is loaded.
#pragma once

#include <string>

namespace Tavrik {

enum class FileCondition {
    kIntact,       // read and found good (SQLite's integrity check finds nothing wrong)
    kDamaged,      // read and found bad: not what the program wrote, or the check finds faults
    kUnavailable,  // missing, or not readable at the moment (held locked by another program, no
                   // file handle or memory left): nothing is known of it now; ask again later
    kUnreadable,   // there, but the system refuses to read it for a reason that lasts (no read
                   // permission, a disk read error, no plain file): nothing is known of its bytes,
                   // and asking again is of no use until someone mends it
};

// What the errno of a failed system call on a file says of it: kUnavailable for a refusal that
// passes (no file handle or memory left, busy, interrupted) and for a file that is not there;
// kUnreadable for any other (no permission, a read error, no plain file), 0 included.
FileCondition SystemFailureCondition(int systemError);

// What an SQLite extended result code that made a read fail says of the file, with the errno of
// the system call that failed under it (sqlite3_system_errno; 0 when none did): kUnavailable for
// a lock another connection holds and for no memory; for a file the system would not open or read,
// as SystemFailureCondition says; kUnreadable for a killed writer's journal that this user may
// not roll back; kDamaged for anything else (not a database, malformed, a file that ends before a
// page it lists, or a query that found no fault yet did not get what it needed).
FileCondition SqliteFailureCondition(int extendedCode, int systemError);

// Checks the SQLite file at `path` ("PRAGMA integrity_check"); `systemError`, when given, gets the
// errno behind a failure to read it. A workspace file in sync is read as it stands and changes in
// nothing (IsInSyncWorkspaceFile). Any other file is opened as the program opens it for writing:
// a transaction that a killed writer left in its journal is rolled back first, and only what
// stands after that is judged. Its cost grows with the file: for the program's stores and
// settings, not for charts.
FileCondition CheckSqliteFile(const std::string& path, int* systemError = nullptr);

}  // namespace Tavrik
