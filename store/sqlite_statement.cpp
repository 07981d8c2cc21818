// Prepared-statement ownership and the typed binders and column readers shared by the stores.
#include "store/sqlite_statement.h"

#include <utility>

namespace Tavrik {

SqliteStatement::~SqliteStatement() { Finalize(); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : statement_(other.Release()) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        Finalize();
        statement_ = other.Release();
    }
    return *this;
}

sqlite3_stmt* SqliteStatement::Release() noexcept { return std::exchange(statement_, nullptr); }

bool SqliteStatement::Finalize() noexcept
{
    sqlite3_stmt* statement = Release();
    return statement != nullptr && sqlite3_finalize(statement) == SQLITE_OK;
}

bool SqliteStatement::BindText(int index, std::string_view text) noexcept
{
    // A null pointer would bind NULL; an empty text must stay an empty text.
    return sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool SqliteStatement::BindInt(int index, std::int32_t value) noexcept
{
    return sqlite3_bind_int(statement_, index, value) == SQLITE_OK;
}

bool SqliteStatement::BindInt64(int index, std::int64_t value) noexcept
{
    return sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
}

bool SqliteStatement::BindDouble(int index, double value) noexcept
{
    return sqlite3_bind_double(statement_, index, value) == SQLITE_OK;
}

namespace {

bool BindBlobWith(sqlite3_stmt* statement, int index, std::span<const std::uint8_t> bytes,
                  sqlite3_destructor_type lifetime) noexcept
{
    if (bytes.empty())
        return sqlite3_bind_zeroblob(statement, index, 0) == SQLITE_OK;
    return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), lifetime) == SQLITE_OK;
}

}  // namespace

bool SqliteStatement::BindBlob(int index, std::span<const std::uint8_t> bytes) noexcept
{
    return BindBlobWith(statement_, index, bytes, SQLITE_TRANSIENT);
}

bool SqliteStatement::BindBlobReferenced(int index, std::span<const std::uint8_t> bytes) noexcept
{
    return BindBlobWith(statement_, index, bytes, SQLITE_STATIC);
}

bool SqliteStatement::Reset() noexcept
{
    if (statement_ == nullptr)
        return false;
    const bool ok = sqlite3_reset(statement_) == SQLITE_OK;
    sqlite3_clear_bindings(statement_);
    return ok;
}

int SqliteStatement::Step() noexcept
{
    return statement_ == nullptr ? SQLITE_MISUSE : sqlite3_step(statement_);
}

std::int32_t SqliteStatement::ColumnInt(int column) const noexcept
{
    return sqlite3_column_int(statement_, column);
}

std::int64_t SqliteStatement::ColumnInt64(int column) const noexcept
{
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::ColumnDouble(int column) const noexcept
{
    return sqlite3_column_double(statement_, column);
}

std::string_view SqliteStatement::ColumnText(int column) const noexcept
{
    return ColumnTextOf(statement_, column);
}

std::span<const std::uint8_t> SqliteStatement::ColumnBlob(int column) const noexcept
{
    return ColumnBlobOf(statement_, column);
}

bool SqliteStatement::ColumnIsNull(int column) const noexcept
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string_view ColumnTextOf(sqlite3_stmt* statement, int column) noexcept
{
    // The text pointer must be fetched before the byte count, as SQLite documents.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (text == nullptr || size <= 0)
        return {};
    return {text, static_cast<std::size_t>(size)};
}

std::span<const std::uint8_t> ColumnBlobOf(sqlite3_stmt* statement, int column) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (bytes == nullptr || size <= 0)
        return {};
    return {bytes, static_cast<std::size_t>(size)};
}

}  // namespace Tavrik
