// The connection operations of SqliteBase and the transaction guard.
#include "store/sqlite_base.h"

#include "store/sql_names.h"

namespace Tavrik {

SqliteBase::~SqliteBase() { SqliteBase::Close(); }

bool SqliteBase::Open(const std::string& path)
{
    Close();
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(path.c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (status != SQLITE_OK) {
        // SQLite hands out a handle even on failure, so that the error can be read; drop it.
        sqlite3_close(connection);
        return false;
    }
    connection_ = connection;
    path_ = path;
    return true;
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
