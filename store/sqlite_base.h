// One connection to one SQLite database file, with the few operations every store of the
// program is written with, and the key/value `config` table that the settings database and the
// tile cache keep. Feature stores derive from it and override Open and Close.
#pragma once

#include "store/sqlite_statement.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

class SqliteBase {
public:
    SqliteBase() noexcept = default;
    virtual ~SqliteBase();

    SqliteBase(const SqliteBase&) = delete;
    SqliteBase& operator=(const SqliteBase&) = delete;

    // Closes first (through the override), then opens or creates the file read-write.
    virtual bool Open(const std::string& path);
    // Closes first, then opens an existing file read-only as its bytes stand (OpenSqliteAsItStands).
    bool OpenAsItStands(const std::string& path);
    virtual void Close();
    // The extended result code and the errno under it (0 when no system call failed) of the last
    // failed call on the open connection, or of the Open that failed.
    int LastFailure() const noexcept;
    int LastSystemError() const noexcept;

    bool IsOpen() const noexcept { return connection_ != nullptr; }
    const std::string& Path() const noexcept { return path_; }
    sqlite3* Connection() const noexcept { return connection_; }

    // A prepared statement that the caller steps and finalizes; null when closed or on error.
    sqlite3_stmt* Prepare(const std::string& sql);
    // The same, owned.
    SqliteStatement PrepareStatement(const std::string& sql);
    // Runs a statement that returns no rows; a statement that yields a row counts as failure.
    bool Exec(const std::string& sql);
    // Transactions nest: Begin inside an open one starts a savepoint that Commit releases and
    // Rollback undoes, leaving the outer transaction open.
    bool Begin();
    bool Commit();
    bool Rollback();
    // Whether a table of that name exists, the name compared without regard to ASCII case.
    bool TableExists(std::string_view name);
    // Every store keeps a page cache of kCachePages pages.
    bool SetCacheSize();

    // The `config` table.
    bool OpenConfig(const std::string& path);
    std::string GetConfigText(std::string_view key, bool* found = nullptr);
    bool SetConfigText(std::string_view key, std::string_view value);
    std::int32_t GetConfigInt(std::string_view key);
    bool SetConfigInt(std::string_view key, std::int32_t value);
    bool SetConfigFloat(std::string_view key, float value);
    bool SetConfigDouble(std::string_view key, double value);
    // Appends the value's bytes to `out` (not cleared) and returns their number.
    std::int32_t GetConfigBlob(std::string_view key, std::vector<std::uint8_t>& out,
                               bool* found = nullptr);
    bool SetConfigBlob(std::string_view key, const void* data, std::int32_t length);
    // True when the query ran; `exists` tells whether the key holds a non-NULL value.
    bool HasConfigKey(std::string_view key, bool* exists);

    // Pages of the cache of every store: large enough to keep the R*Tree nodes and the rows of
    // a drawn view in memory while the portrayal queries box after box.
    static constexpr int kCachePages = 6000;

private:
    bool Adopt(int status, sqlite3* connection, const std::string& path);
    sqlite3_stmt* PrepareText(const char* sql);
    bool ExecStep(const char* sql);
    bool WriteConfig(std::string_view key, std::string_view text, bool asBlob);

    std::string path_;
    sqlite3* connection_ = nullptr;
    std::int32_t depth_ = 0;  // open transactions, the outermost included
    int openFailure_ = 0;     // of the last Open that failed
    int openSystemError_ = 0;
};

// Opens the database at `path` read-only as its bytes stand ("immutable"): nothing is written,
// no lock is taken, and no journal or write-ahead log beside it is rolled back or read. For a file
// that nobody changes while it is open: a workspace file in sync, which the program only reads and
// whose bytes must stay the workspace's. The result and `connection` as of sqlite3_open_v2.
int OpenSqliteAsItStands(const std::string& path, sqlite3** connection);

// Rolls the guarded transaction back when the writer leaves its scope without committing.
// Lives on the writer's stack; the connection is not owned.
struct TransactionGuard {
    explicit TransactionGuard(SqliteBase* guarded) noexcept : database(guarded) {}
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    SqliteBase* database = nullptr;
    bool committed = false;
};

}  // namespace Tavrik
