// One prepared SQLite statement, owned: the stores prepare, bind and step through this wrapper so
// that no path can leave a statement unfinalized (SQLite refuses to close a connection that still
// has one). Finalize() reports the library's verdict for writers that must check it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace Tavrik {

class SqliteStatement {
public:
    SqliteStatement() noexcept = default;
    // Takes ownership of `statement` (may be null).
    explicit SqliteStatement(sqlite3_stmt* statement) noexcept : statement_(statement) {}
    ~SqliteStatement();

    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const noexcept { return statement_ != nullptr; }
    sqlite3_stmt* get() const noexcept { return statement_; }

    // Gives the handle up without finalizing it.
    sqlite3_stmt* Release() noexcept;
    // Finalizes now; true when there was a statement and SQLite reported no error for it.
    bool Finalize() noexcept;

    // Binders number parameters from 1; texts and blobs are copied by the library.
    bool BindText(int index, std::string_view text) noexcept;
    bool BindInt(int index, std::int32_t value) noexcept;
    bool BindInt64(int index, std::int64_t value) noexcept;
    bool BindDouble(int index, double value) noexcept;
    bool BindBlob(int index, std::span<const std::uint8_t> bytes) noexcept;
    // Binds the bytes without a copy: they must stay unchanged until the statement is stepped
    // and reset or finalized. An empty span binds a zero-length blob.
    bool BindBlobReferenced(int index, std::span<const std::uint8_t> bytes) noexcept;

    // Makes a stepped statement ready to run again with new bindings (all cleared); true when
    // its last step reported no error.
    bool Reset() noexcept;

    int Step() noexcept;
    bool StepRow() noexcept { return Step() == SQLITE_ROW; }
    bool StepDone() noexcept { return Step() == SQLITE_DONE; }

    // Column readers of the current row.
    std::int32_t ColumnInt(int column) const noexcept;
    std::int64_t ColumnInt64(int column) const noexcept;
    double ColumnDouble(int column) const noexcept;
    // The column's text bytes (empty for NULL); valid until the next step or conversion.
    std::string_view ColumnText(int column) const noexcept;
    // The column's blob bytes (empty for NULL); valid until the next step or conversion.
    std::span<const std::uint8_t> ColumnBlob(int column) const noexcept;
    bool ColumnIsNull(int column) const noexcept;

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Column readers on a statement that someone else owns (the cursor's callers read it this way).
std::string_view ColumnTextOf(sqlite3_stmt* statement, int column) noexcept;
std::span<const std::uint8_t> ColumnBlobOf(sqlite3_stmt* statement, int column) noexcept;

}  // namespace Tavrik
