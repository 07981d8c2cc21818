// The whole-file check of an SQLite file, and what failures to read a file say of it.
#include "store/store_condition.h"

#include "core/file_system.h"
#include "store/sqlite_base.h"
#include "store/sqlite_statement.h"
#include "store/workspace_link.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace Tavrik {
namespace {

// The connection, closed with the object.
struct Connection {
    ~Connection() { sqlite3_close_v2(handle); }
    sqlite3* handle = nullptr;
};

}  // namespace

FileCondition SystemFailureCondition(int systemError)
{
    switch (systemError) {
    case EMFILE:  // this process's file handles are all in use
    case ENFILE:  // the system's are
    case ENOMEM:
    case EAGAIN:
    case EBUSY:
    case EINTR:
    case ETXTBSY:
    case ENOENT:  // not there (any more): the caller tells a file gone from one not read
        return FileCondition::kUnavailable;
    default: return FileCondition::kUnreadable;
    }
}

FileCondition SqliteFailureCondition(int extendedCode, int systemError)
{
    switch (extendedCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM: return FileCondition::kUnavailable;
    case SQLITE_READONLY: return FileCondition::kUnreadable;
    case SQLITE_CANTOPEN: return SystemFailureCondition(systemError);
    case SQLITE_IOERR:
        if (extendedCode == SQLITE_IOERR_NOMEM) return FileCondition::kUnavailable;
        if (extendedCode == SQLITE_IOERR_SHORT_READ) return FileCondition::kDamaged;
        return SystemFailureCondition(systemError);
    default: return FileCondition::kDamaged;
    }
}

FileCondition CheckSqliteFile(const std::string& path, int* systemError)
{
    if (!FileExists(path)) return FileCondition::kUnavailable;
    Connection connection;
    const auto failed = [&](int code) {
        const int extended = connection.handle != nullptr ? sqlite3_extended_errcode(connection.handle) : code;
        const int error = connection.handle != nullptr ? sqlite3_system_errno(connection.handle) : 0;
        if (systemError != nullptr) *systemError = error;
        return SqliteFailureCondition(extended, error);
    };
    const int opened = IsInSyncWorkspaceFile(path)
                           ? OpenSqliteAsItStands(path, &connection.handle)
                           : sqlite3_open_v2(path.c_str(), &connection.handle, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) return failed(opened);
    sqlite3_stmt* prepared = nullptr;
    const int prepare = sqlite3_prepare_v2(connection.handle, "PRAGMA integrity_check", -1, &prepared, nullptr);
    SqliteStatement check(prepared);
    if (prepare != SQLITE_OK) return failed(prepare);
    // One row "ok" when all is well, else one row per fault found.
    const int first = sqlite3_step(check.get());
    if (first != SQLITE_ROW) return failed(first);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (text == nullptr || std::strcmp(text, "ok") != 0) return FileCondition::kDamaged;
    const int end = sqlite3_step(check.get());
    return end == SQLITE_DONE ? FileCondition::kIntact : failed(end);
}

}  // namespace Tavrik
