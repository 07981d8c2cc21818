// The tile cache's two levels and its stored record. Eviction frees half the memory limit at
// once, so a full memory level costs one transaction per limit/2 new tiles, and the database is
// cut in one statement per trim.
#include "net/tile_cache.h"

#include <algorithm>
#include <cstring>

namespace Tavrik {

namespace {

constexpr std::size_t kMaxTagBytes = 0xFFFF;

// Lowest byte first: 0x0102 in two bytes is stored as 02 01. Higher bits that do not fit are
// dropped, so the caller must check the range, as EncodeTileRecord does for the tag length.
void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::uint64_t GetLe(const std::uint8_t* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | data[i];
    }
    return value;
}

// Cache keys are made of digits and '/' only, which is what lets the cut statement quote them
// without escaping; anything else is left out of the statement (and so not protected).
bool IsPlainKey(const std::string& key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || c == '/'; });
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeTileRecord(const TileRecord& record) {
    if (record.tag.size() > kMaxTagBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(kTileRecordHeadBytes + record.tag.size() + record.image.size());
    PutLe(out, static_cast<std::uint64_t>(record.expiry), 8);
    PutLe(out, static_cast<std::uint64_t>(record.lastModified), 8);
    PutLe(out, record.tag.size(), 2);
    out.insert(out.end(), record.tag.begin(), record.tag.end());
    out.insert(out.end(), record.image.begin(), record.image.end());
    return out;
}

bool DecodeTileRecord(const std::uint8_t* data, std::size_t size, TileRecord& record) {
    if (data == nullptr || size < kTileRecordHeadBytes) {
        return false;
    }
    const std::size_t tagBytes = GetLe(data + 16, 2);
    // Subtracting from size, already known to be at least 18, cannot wrap. With size 30 and a tag
    // of 5 the image is the 7 bytes from offset 23; with size 23 it is empty, which is valid.
    // Until here `record` is untouched.
    if (size - kTileRecordHeadBytes < tagBytes) {
        return false;
    }
    record.expiry = static_cast<std::int64_t>(GetLe(data, 8));
    record.lastModified = static_cast<std::int64_t>(GetLe(data + 8, 8));
    record.tag.assign(reinterpret_cast<const char*>(data) + kTileRecordHeadBytes, tagBytes);
    record.image.assign(data + kTileRecordHeadBytes + tagBytes, data + size);
    return true;
}

TileCache::~TileCache() {
    Flush();
}

bool TileCache::Open(const std::string& path, std::int64_t rowLimit) {
    if (rowLimit <= 0) {
        CloseDatabase();
        return true;
    }
    // CutRows spares rows whose keys are in memory, so the limit must leave room for others: with
    // a memory limit of 500, 1000 rows is the least accepted. The refusal comes before
    // CloseDatabase, so a database already open stays in use.
    if (rowLimit < 2 * memoryLimit_) {
        return false;
    }
    if (database_ && path_ == path) {
        database_->rowLimit = rowLimit;
        Trim();
        return true;
    }
    CloseDatabase();
    // Held locally until its rows are counted, so a failure leaves no half-opened database in
    // database_. The count is read once here and then kept up to date by writes and cuts.
    auto database = std::make_unique<Database>();
    if (!database->connection.OpenConfig(path)) {
        return false;
    }
    SqliteStatement count = database->connection.PrepareStatement("SELECT COUNT(*) FROM config");
    if (!count || !count.StepRow()) {
        return false;
    }
    database->rowCount = count.ColumnInt64(0);
    count.Finalize();
    database->rowLimit = rowLimit;
    database_ = std::move(database);
    path_ = path;
    Trim();
    return true;
}

// The pointer holds until the entry is erased. A later Put can do that through Trim, so use it
// before changing the cache.
const TileCache::Entry* TileCache::Find(const std::string& key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &found->second;
}

bool TileCache::Put(const std::string& key, std::vector<std::uint8_t> value, bool dirty) {
    if (value.empty()) {
        return false;
    }
    // recency_ and index_ hold the same keys, and each entry keeps the iterator of its list node,
    // so a replaced key moves to the front without a search.
    auto [at, inserted] = index_.try_emplace(key);
    Entry& entry = at->second;
    if (inserted) {
        recency_.push_front(key);
    } else {
        recency_.splice(recency_.begin(), recency_, entry.node);
    }
    entry.node = recency_.begin();
    entry.value = std::move(value);
    entry.dirty = dirty;
    // The new entry is at the front and eviction starts at the back: with a limit of 500, the
    // 501st tile pushes out the 250 oldest and 251 remain. `entry` may be gone after this.
    Trim();
    return true;
}

bool TileCache::Remove(const std::string& key, bool memoryOnly) {
    const auto found = index_.find(key);
    const bool wasInMemory = found != index_.end();
    if (wasInMemory) {
        recency_.erase(found->second.node);
        index_.erase(found);
    }
    if (memoryOnly) {
        return wasInMemory;
    }
    if (!database_) {
        return true;
    }
    SqliteBase& connection = database_->connection;
    TransactionGuard guard(&connection);
    if (!connection.Begin()) {
        return false;
    }
    SqliteStatement erase = connection.PrepareStatement("DELETE FROM config WHERE key=?");
    if (!erase || !erase.BindText(1, key) || !erase.StepDone()) {
        return false;
    }
    // Only a row that was there lowers the count; a key that had no row leaves it as it is.
    const std::int64_t deleted = sqlite3_changes(connection.Connection());
    erase.Finalize();
    if (!connection.Commit()) {
        return false;
    }
    guard.committed = true;
    database_->rowCount = std::max<std::int64_t>(0, database_->rowCount - deleted);
    return true;
}

// Looks for the row before writing, because afterwards a new row and a replaced one look the same.
// Needs an open database and the caller's transaction.
bool TileCache::WriteEntry(const std::string& key, const Entry& entry, std::int64_t& added) {
    SqliteBase& connection = database_->connection;
    bool exists = false;
    if (!connection.HasConfigKey(key, &exists) ||
        !connection.SetConfigBlob(key, entry.value.data(), static_cast<std::int32_t>(entry.value.size()))) {
        return false;
    }
    if (!exists) {
        ++added;
    }
    return true;
}

// For two tiles in memory and 5 rows the statement is DELETE FROM config WHERE key IN (SELECT key
// FROM config WHERE key NOT IN('3/1/2','3/1/1') LIMIT 5). It has no ORDER BY, so which of the
// unprotected rows go is up to SQLite.
bool TileCache::CutRows(std::int64_t rows) {
    std::string sql = "DELETE FROM config WHERE key IN (SELECT key FROM config ";
    bool first = true;
    for (const std::string& key : recency_) {
        if (!IsPlainKey(key)) {
            continue;
        }
        sql += first ? "WHERE key NOT IN('" : ",'";
        sql += key;
        sql += '\'';
        first = false;
    }
    if (!first) {
        sql += ") ";
    }
    sql += "LIMIT " + std::to_string(rows) + ")";
    SqliteBase& connection = database_->connection;
    if (!connection.Exec(sql)) {
        return false;
    }
    database_->rowCount = std::max<std::int64_t>(0, database_->rowCount - sqlite3_changes(connection.Connection()));
    return true;
}

void TileCache::EvictOldest() {
    // At least 1, or a limit of 1 would evict nothing and Trim's loop would not end.
    const std::int64_t count = std::max<std::int64_t>(1, memoryLimit_ / 2);
    TransactionGuard guard(database_ ? &database_->connection : nullptr);
    bool writing = database_ && database_->connection.Begin();
    bool allWritten = writing;
    std::int64_t added = 0;
    for (std::int64_t i = 0; i < count && !recency_.empty(); ++i) {
        const auto found = index_.find(recency_.back());
        // After one failed write the remaining entries still leave memory but are not written, and
        // the transaction is not committed.
        if (writing && found->second.dirty && !WriteEntry(found->first, found->second, added)) {
            writing = false;
            allWritten = false;
        }
        index_.erase(found);
        recency_.pop_back();
    }
    if (allWritten && database_->connection.Commit()) {
        guard.committed = true;
        database_->rowCount += added;
    }
}

void TileCache::Trim() {
    // A lowered limit takes several passes: 500 entries reach a limit of 100 in eight passes of
    // 50. This precedes the row check because eviction can add rows.
    while (static_cast<std::int64_t>(index_.size()) > memoryLimit_) {
        EvictOldest();
    }
    if (!database_) {
        return;
    }
    if (database_->rowLimit < 1) {
        CloseDatabase();
        return;
    }
    if (database_->rowCount > database_->rowLimit) {
        SqliteBase& connection = database_->connection;
        TransactionGuard guard(&connection);
        // CutRows lowers the count before the commit, so the old one is put back when either
        // fails.
        const std::int64_t before = database_->rowCount;
        if (connection.Begin() && CutRows(database_->rowCount - database_->rowLimit) && connection.Commit()) {
            guard.committed = true;
        } else {
            database_->rowCount = before;
        }
    }
}

void TileCache::Flush() {
    if (database_ && !index_.empty()) {
        SqliteBase& connection = database_->connection;
        TransactionGuard guard(&connection);
        const std::int64_t before = database_->rowCount;
        std::int64_t added = 0;
        bool ok = connection.Begin();
        for (auto key = recency_.begin(); ok && key != recency_.end(); ++key) {
            const Entry& entry = index_.find(*key)->second;
            ok = !entry.dirty || WriteEntry(*key, entry, added);
        }
        // The count is set before the cut, which lowers it: 1000 rows plus 30 new ones against a
        // limit of 1010 cuts 20. Memory is still filled here, so the tiles just written are
        // spared.
        database_->rowCount = before + added;
        if (ok && database_->rowCount > database_->rowLimit) {
            ok = CutRows(database_->rowCount - database_->rowLimit);
        }
        if (ok && connection.Commit()) {
            guard.committed = true;
        } else {
            database_->rowCount = before;
        }
    }
    index_.clear();
    recency_.clear();
    CloseDatabase();
}

bool TileCache::ReadRow(const std::string& key, std::vector<std::uint8_t>& out) {
    if (!database_) {
        return false;
    }
    bool found = false;
    database_->connection.GetConfigBlob(key, out, &found);
    return found;
}

void TileCache::CloseDatabase() {
    database_.reset();
    path_.clear();
}

}  // namespace Tavrik
