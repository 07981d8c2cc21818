/*
 * Turns the error code a store's connection last recorded into a short message for the user,
 * grouping related codes and showing the number of the rest.
 */
#include "auxdata/store_failure.h"

#include "store/sqlite_base.h"

#include <sqlite3.h>

namespace Tavrik {

std::string StoreFailureReason(const SqliteBase& store) {
    const int code = store.Connection() != nullptr ? sqlite3_extended_errcode(store.Connection()) : SQLITE_CANTOPEN;
    // The low byte is the primary code: 778, a failed write, gives 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL: return "磁盘空间不足";
    case SQLITE_IOERR: return "磁盘读写失败";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return "没有写入权限";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "数据集文件已损坏";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "数据集正被其他程序使用";
    default: return "数据库错误" + std::to_string(code);
    }
}

}  // namespace Tavrik
