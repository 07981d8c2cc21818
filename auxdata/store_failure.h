// Why a feature store could not be written, in the words the user reads: SQLite's own texts are
// English, and the reasons a user can act on (a full disk, a folder without write permission)
// are few.
#pragma once

#include <string>

namespace Tavrik {

class SqliteBase;

// The reason of the store's last failed call, UTF-8: "磁盘空间不足", "磁盘读写失败", "没有写入
// 权限", "数据集文件已损坏", "数据集正被其他程序使用", else "数据库错误<code>".
std::string StoreFailureReason(const SqliteBase& store);

}  // namespace Tavrik
