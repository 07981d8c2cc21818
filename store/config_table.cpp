// The key/value `config` table of SqliteBase: the application's settings database and the tile
// cache keep their settings in it. Keys are compared byte for byte; values are texts, except
// those written as blobs, whose type SQLite keeps.
#include "store/sqlite_base.h"

#include "core/file_system.h"
#include "store/number_text.h"

namespace Tavrik {

namespace {

constexpr const char* kCreateConfig =
    "CREATE TABLE config(key TEXT NOT NULL UNIQUE,val TEXT,PRIMARY KEY(key))";
constexpr const char* kSelectValue = "SELECT val FROM config WHERE key=?";
constexpr const char* kWriteValue = "INSERT OR REPLACE INTO config (key,val) VALUES (?,?)";
constexpr const char* kCountValue = "SELECT COUNT(val) FROM config WHERE key=?";

}  // namespace

bool SqliteBase::OpenConfig(const std::string& path)
{
    Close();
    if (path.empty())
        return false;
    if (FileExists(path)) {
        if (!Open(path))
            return false;
        if (TableExists("config"))
            return true;
        // Not a settings database: leave the file as it is.
        Close();
        return false;
    }
    if (!Open(path))
        return false;
    if (Exec(kCreateConfig))
        return true;
    Close();
    RemoveFile(path);
    return false;
}

std::string SqliteBase::GetConfigText(std::string_view key, bool* found)
{
    if (found != nullptr)
        *found = false;
    SqliteStatement statement(PrepareText(kSelectValue));
    std::string value;
    if (statement && statement.BindText(1, key) && statement.StepRow()) {
        value = statement.ColumnText(0);
        if (found != nullptr)
            *found = true;
    }
    return value;
}

bool SqliteBase::WriteConfig(std::string_view key, std::string_view bytes, bool asBlob)
{
    SqliteStatement statement(PrepareText(kWriteValue));
    if (!statement || !statement.BindText(1, key))
        return false;
    const bool bound =
        asBlob ? statement.BindBlob(2, {reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        bytes.size()})
               : statement.BindText(2, bytes);
    if (!bound)
        return false;
    const bool done = statement.StepDone();
    return statement.Finalize() && done;
}

bool SqliteBase::SetConfigText(std::string_view key, std::string_view value)
{
    return WriteConfig(key, value, false);
}

std::int32_t SqliteBase::GetConfigInt(std::string_view key)
{
    const std::string text = GetConfigText(key);
    return text.empty() ? 0 : LeadingInt32(text);
}

bool SqliteBase::SetConfigInt(std::string_view key, std::int32_t value)
{
    return SetConfigText(key, std::to_string(value));
}

bool SqliteBase::SetConfigFloat(std::string_view key, float value)
{
    return SetConfigText(key, FormatFixed6(static_cast<double>(value)));
}

bool SqliteBase::SetConfigDouble(std::string_view key, double value)
{
    return SetConfigText(key, FormatFixed6(value));
}

std::int32_t SqliteBase::GetConfigBlob(std::string_view key, std::vector<std::uint8_t>& out,
                                       bool* found)
{
    if (found != nullptr)
        *found = false;
    SqliteStatement statement(PrepareText(kSelectValue));
    if (!statement || !statement.BindText(1, key) || !statement.StepRow())
        return 0;
    const std::span<const std::uint8_t> bytes = statement.ColumnBlob(0);
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (found != nullptr)
        *found = true;
    return static_cast<std::int32_t>(bytes.size());
}

bool SqliteBase::SetConfigBlob(std::string_view key, const void* data, std::int32_t length)
{
    if (data == nullptr || length < 1 || !IsOpen())
        return false;
    return WriteConfig(key, {static_cast<const char*>(data), static_cast<std::size_t>(length)},
                       true);
}

bool SqliteBase::HasConfigKey(std::string_view key, bool* exists)
{
    if (exists != nullptr)
        *exists = false;
    SqliteStatement statement(PrepareText(kCountValue));
    if (!statement || !statement.BindText(1, key) || !statement.StepRow())
        return false;
    if (exists != nullptr)
        *exists = statement.ColumnInt(0) > 0;
    return true;
}

}  // namespace Tavrik
