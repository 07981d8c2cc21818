// Setting a damaged settings database aside and starting a fresh one.
#include "store/config_recovery.h"

#include "store/data_file.h"
#include "store/sqlite_base.h"
#include "store/store_condition.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace Tavrik {
namespace {

// Every row in the table's own order: a damaged index is not in the way of what still reads.
constexpr char kSelectRows[] = "SELECT key, val FROM config NOT INDEXED";
constexpr char kWriteValue[] = "INSERT OR REPLACE INTO config (key,val) VALUES (?,?)";
// SQLite's rollback journal beside a database.
constexpr char kJournalSuffix[] = "-journal";

// Copies the values of the `carried` keys, each with its type (a text or a blob), from the rows
// that read before the first damaged page; how many were copied.
int CarryValues(SqliteBase& damaged, SqliteBase& fresh, const std::vector<std::string_view>& carried)
{
    int copied = 0;
    SqliteStatement rows(damaged.Prepare(kSelectRows));
    while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        if (key == nullptr || std::ranges::find(carried, std::string_view(key)) == carried.end()) continue;
        SqliteStatement write(fresh.Prepare(kWriteValue));
        if (!write || !write.BindText(1, key)) break;
        sqlite3_bind_value(write.get(), 2, sqlite3_column_value(rows.get(), 1));
        copied += sqlite3_step(write.get()) == SQLITE_DONE ? 1 : 0;
    }
    return copied;
}

}  // namespace

std::string RecoverDamagedConfig(const std::string& path, const std::vector<std::string_view>& carried)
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
    const int copied = damaged.Open(keptPath) && fresh.OpenConfig(path) ? CarryValues(damaged, fresh, carried) : 0;
    std::string message = "设置文件" + fileName + "已损坏，已另存为" + keptAs + "，设置已恢复为默认值";
    if (copied > 0) message += "（工作空间的名称、文件列表等仍能读出的" + std::to_string(copied) + "项已保留）";
    return message + "。";
}

}  // namespace Tavrik
