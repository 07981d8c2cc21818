// The whole-file check of an SQLite file.
#include "store/store_condition.h"

#include "core/file_system.h"
#include "store/sqlite_statement.h"

#include <sqlite3.h>

#include <cstring>

namespace Tavrik {
namespace {

// The connection, closed with the object.
struct Connection {
    ~Connection() { sqlite3_close_v2(handle); }
    sqlite3* handle = nullptr;
};

}  // namespace

FileCondition SqliteFailureCondition(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:  // a killed writer's journal that this user may not roll back
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_IOERR: return FileCondition::kUnavailable;
    default: return FileCondition::kDamaged;
    }
}

FileCondition CheckSqliteFile(const std::string& path)
{
    if (!FileExists(path)) return FileCondition::kUnavailable;
    // Opened for writing, as the program opens it: a transaction that a killed writer left in
    // its journal is rolled back first, and only what stands after that is judged.
    Connection connection;
    const int opened = sqlite3_open_v2(path.c_str(), &connection.handle, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) return SqliteFailureCondition(opened);
    sqlite3_stmt* prepared = nullptr;
    const int prepare = sqlite3_prepare_v2(connection.handle, "PRAGMA integrity_check", -1, &prepared, nullptr);
    SqliteStatement check(prepared);
    if (prepare != SQLITE_OK) return SqliteFailureCondition(prepare);
    // One row "ok" when all is well, else one row per fault found.
    const int first = sqlite3_step(check.get());
    if (first != SQLITE_ROW) return SqliteFailureCondition(first);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (text == nullptr || std::strcmp(text, "ok") != 0) return FileCondition::kDamaged;
    const int end = sqlite3_step(check.get());
    return end == SQLITE_DONE ? FileCondition::kIntact : SqliteFailureCondition(end);
}

}  // namespace Tavrik
