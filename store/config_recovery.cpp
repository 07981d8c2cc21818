// Setting a damaged settings database aside and starting a fresh one.
#include "store/config_recovery.h"

#include "store/data_file.h"
#include "store/sqlite_base.h"
#include "store/store_condition.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace Tavrik {
namespace {

// Every row in the table's own order: a damaged index is not in the way of what still reads.
constexpr char kSelectRows[] = "SELECT key, val FROM config NOT INDEXED";
// One row through the key's index: a damaged page of the table's leaves is not in the way of the
// rows of the others.
constexpr char kSelectValue[] = "SELECT val FROM config WHERE key = ?";
constexpr char kWriteValue[] = "INSERT OR REPLACE INTO config (key,val) VALUES (?,?)";
// A file shorter than its header says (cut) is refused whole unless the schema may be written;
// this connection only reads, and so gets the pages that are still there.
constexpr char kReadCutFile[] = "PRAGMA writable_schema=ON";
// SQLite's rollback journal beside a database.
constexpr char kJournalSuffix[] = "-journal";

// Copies one value with its type (a text or a blob), when it is whole.
bool CopyValue(SqliteBase& fresh, const CarriedSetting& setting, sqlite3_value* value)
{
    if (setting.isWhole != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
        const auto length = static_cast<std::size_t>(sqlite3_value_bytes(value));
        if (!setting.isWhole(std::span<const std::uint8_t>(bytes, bytes == nullptr ? 0 : length))) return false;
    }
    const std::string key(setting.key);
    SqliteStatement write(fresh.Prepare(kWriteValue));
    if (!write || !write.BindText(1, key)) return false;
    sqlite3_bind_value(write.get(), 2, value);
    return sqlite3_step(write.get()) == SQLITE_DONE;
}

// The carried setting of that key, or null.
const CarriedSetting* FindCarried(const std::vector<CarriedSetting>& carried, std::string_view key)
{
    const auto found = std::ranges::find(carried, key, &CarriedSetting::key);
    return found == carried.end() ? nullptr : &*found;
}

// Copies the values of the `carried` keys from the rows that read before the first damaged page
// of the table, then looks up each one still missing through the key's index; the keys copied.
std::set<std::string> CarryValues(SqliteBase& damaged, SqliteBase& fresh, const std::vector<CarriedSetting>& carried)
{
    std::set<std::string> copied;
    damaged.Exec(kReadCutFile);
    SqliteStatement rows(damaged.Prepare(kSelectRows));
    while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        const CarriedSetting* setting = key == nullptr ? nullptr : FindCarried(carried, key);
        if (setting != nullptr && CopyValue(fresh, *setting, sqlite3_column_value(rows.get(), 1))) copied.insert(key);
    }
    for (const CarriedSetting& setting : carried) {
        const std::string key(setting.key);
        if (copied.contains(key)) continue;
        SqliteStatement row(damaged.Prepare(kSelectValue));
        if (!row || !row.BindText(1, key) || sqlite3_step(row.get()) != SQLITE_ROW) continue;
        if (CopyValue(fresh, setting, sqlite3_column_value(row.get(), 0))) copied.insert(key);
    }
    return copied;
}

}  // namespace

std::string RecoverDamagedConfig(const std::string& path, const std::vector<CarriedSetting>& carried)
{
    if (CheckSqliteFile(path) != FileCondition::kDamaged) return {};
    const std::string keptAs = KeepDamagedDataFile(path);
    const std::string fileName = path.substr(path.find_last_of('/') + 1);
    if (keptAs.empty()) return "设置文件" + fileName + "已损坏，且无法另存，程序无法使用它。";
    const std::string keptPath = path.substr(0, path.size() - fileName.size()) + keptAs;
    // A journal left beside the damaged file belongs to it, never to the fresh one.
    std::rename((path + kJournalSuffix).c_str(), (keptPath + kJournalSuffix).c_str());
    SqliteBase damaged;
    SqliteBase fresh;
    std::set<std::string> kept;
    if (damaged.Open(keptPath) && fresh.OpenConfig(path)) kept = CarryValues(damaged, fresh, carried);
    std::string message = "设置文件" + fileName + "已损坏，已另存为" + keptAs + "，设置已恢复为默认值";
    if (!kept.empty()) message += "（工作空间的名称、文件列表等仍能读出的" + std::to_string(kept.size()) + "项已保留）";
    message += "。";
    // A damaged file cannot tell a value it lost from one it never had: each missing one is named.
    for (const CarriedSetting& setting : carried)
        if (!kept.contains(std::string(setting.key))) message += setting.lostAdvice;
    return message;
}

}  // namespace Tavrik
