// Setting a damaged settings database aside and starting a fresh one.
#include "store/config_recovery.h"

#include "store/data_file.h"
#include "store/sqlite_base.h"
#include "store/store_condition.h"

#include <sqlite3.h>

namespace Tavrik {
namespace {

constexpr char kSelectValue[] = "SELECT val FROM config WHERE key=?";
constexpr char kWriteValue[] = "INSERT OR REPLACE INTO config (key,val) VALUES (?,?)";

// Copies the value of `key`, with its type (a text or a blob), when it still reads; a damaged
// page on its way gives nothing.
void CarryValue(SqliteBase& damaged, SqliteBase& fresh, std::string_view key)
{
    SqliteStatement select(damaged.Prepare(kSelectValue));
    if (!select || !select.BindText(1, key) || sqlite3_step(select.get()) != SQLITE_ROW) return;
    SqliteStatement write(fresh.Prepare(kWriteValue));
    if (!write || !write.BindText(1, key)) return;
    sqlite3_bind_value(write.get(), 2, sqlite3_column_value(select.get(), 0));
    sqlite3_step(write.get());
}

}  // namespace

std::string RecoverDamagedConfig(const std::string& path, const std::vector<std::string_view>& carried)
{
    if (CheckSqliteFile(path) != FileCondition::kDamaged) return {};
    const std::string keptAs = KeepDamagedDataFile(path);
    const std::string fileName = path.substr(path.find_last_of('/') + 1);
    if (keptAs.empty()) return "设置文件" + fileName + "已损坏，且无法另存，程序无法使用它。";
    const std::string keptPath = path.substr(0, path.size() - fileName.size()) + keptAs;
    SqliteBase damaged;
    SqliteBase fresh;
    if (damaged.Open(keptPath) && fresh.OpenConfig(path)) {
        for (std::string_view key : carried) CarryValue(damaged, fresh, key);
    }
    return "设置文件" + fileName + "已损坏，已另存为" + keptAs + "，设置已恢复为默认值（工作空间及其文件列表中仍能读出的部分已保留）。";
}

}  // namespace Tavrik
