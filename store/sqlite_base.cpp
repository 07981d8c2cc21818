// The connection operations of SqliteBase and the transaction guard.
#include "store/sqlite_base.h"

#include "store/sql_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Tavrik {

SqliteBase::~SqliteBase() { SqliteBase::Close(); }

int OpenSqliteAsItStands(const std::string& path, sqlite3** connection)
{
    // A URI's path takes every byte but the unreserved ones as a %HH escape.
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || std::strchr("/-_.~", c) != nullptr) {
            uri += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            uri += escape;
        }
    }
    uri += "?immutable=1";
    return sqlite3_open_v2(uri.c_str(), connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

bool SqliteBase::Open(const std::string& path)
{
    Close();
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(path.c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return Adopt(status, connection, path);
}

bool SqliteBase::OpenAsItStands(const std::string& path)
{
    Close();
    sqlite3* connection = nullptr;
    // Opened before the handle is handed on: the order in which a call's arguments are worked out
    // is the compiler's, and one that copies the handle first would hand on none.
    const int status = OpenSqliteAsItStands(path, &connection);
    return Adopt(status, connection, path);
}

bool SqliteBase::Adopt(int status, sqlite3* connection, const std::string& path)
{
    if (status != SQLITE_OK) {
        openFailure_ = connection != nullptr ? sqlite3_extended_errcode(connection) : status;
        openSystemError_ = connection != nullptr ? sqlite3_system_errno(connection) : 0;
        // SQLite hands out a handle even on failure, so that the error can be read; drop it.
        sqlite3_close(connection);
        return false;
    }
    openFailure_ = SQLITE_OK;
    openSystemError_ = 0;
    connection_ = connection;
    path_ = path;
    return true;
}

int SqliteBase::LastFailure() const noexcept
{
    return connection_ != nullptr ? sqlite3_extended_errcode(connection_) : openFailure_;
}

int SqliteBase::LastSystemError() const noexcept
{
    return connection_ != nullptr ? sqlite3_system_errno(connection_) : openSystemError_;
}

void SqliteBase::Close()
{
    path_.clear();
    depth_ = 0;
    if (connection_ != nullptr) {
        // The _v2 form closes a connection whose statements are still open as soon as the last
        // one is finalized, instead of leaking it.
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    }
}

sqlite3_stmt* SqliteBase::Prepare(const std::string& sql) { return PrepareText(sql.c_str()); }

sqlite3_stmt* SqliteBase::PrepareText(const char* sql)
{
    if (connection_ == nullptr)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

SqliteStatement SqliteBase::PrepareStatement(const std::string& sql)
{
    return SqliteStatement(Prepare(sql));
}

bool SqliteBase::Exec(const std::string& sql) { return ExecStep(sql.c_str()); }

bool SqliteBase::ExecStep(const char* sql)
{
    SqliteStatement statement(PrepareText(sql));
    const bool done = statement.StepDone();
    return statement.Finalize() && done;
}

// A transaction begun inside another is a savepoint of it: the inner writer commits or rolls back
// its own part, and only the outermost commit makes the whole durable.
bool SqliteBase::Begin()
{
    const std::string savepoint = "savepoint tavrik_" + std::to_string(depth_);
    if (!ExecStep(depth_ == 0 ? "begin" : savepoint.c_str())) return false;
    ++depth_;
    return true;
}

bool SqliteBase::Commit()
{
    if (depth_ <= 1) {
        if (!ExecStep("commit")) return false;
        depth_ = 0;
        return true;
    }
    if (!Exec("release tavrik_" + std::to_string(depth_ - 1))) return false;
    --depth_;
    return true;
}

bool SqliteBase::Rollback()
{
    if (depth_ <= 1) {
        depth_ = 0;
        return ExecStep("rollback");
    }
    --depth_;
    const std::string savepoint = "tavrik_" + std::to_string(depth_);
    return Exec("rollback to " + savepoint) && Exec("release " + savepoint);
}

bool SqliteBase::TableExists(std::string_view name)
{
    if (name.empty())
        return false;
    // The name is bound, not pasted: a name with an apostrophe must not break the statement.
    SqliteStatement statement = PrepareStatement(
        "SELECT count(*) FROM `sqlite_master` WHERE `type` = 'table' AND Lower(`name`) = ?");
    if (!statement || !statement.BindText(1, LowerAscii(name)))
        return false;
    const bool found = statement.StepRow() && statement.ColumnInt(0) > 0;
    return statement.Finalize() && found;
}

bool SqliteBase::SetCacheSize()
{
    return Exec("PRAGMA cache_size=" + std::to_string(kCachePages) + ";");
}

TransactionGuard::~TransactionGuard()
{
    if (!committed && database != nullptr)
        database->Rollback();
}

}  // namespace Tavrik
