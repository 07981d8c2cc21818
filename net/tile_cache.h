// The two-level store of one web-map source's downloaded tiles: a bounded memory cache of
// serialised tile records, most recently put first, over an optional SQLite cache database
// bounded by a row count.
//
// New and replaced tiles enter memory dirty; they reach the database when they are evicted or
// when the cache is flushed at the end of the source's life. The database is the `config`
// key/value table: key "zoom/x/y", value the stored record below. The cache is not thread-safe:
// its owner (the source) holds its mutex around every call.
//
// Stored record, little-endian: int64 expiry, int64 last-modified, uint16 tag length n, n tag
// bytes, then the image bytes (none for a blank tile).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/web_map_def.h"
#include "store/sqlite_base.h"

namespace Tavrik {

// Bytes of the fixed head of a stored record.
inline constexpr std::size_t kTileRecordHeadBytes = 18;

// The stored form of a record; nothing when the tag is longer than its 16-bit length field.
std::optional<std::vector<std::uint8_t>> EncodeTileRecord(const TileRecord& record);
// Reads a stored record; false for a value shorter than its head or its tag.
bool DecodeTileRecord(const std::uint8_t* data, std::size_t size, TileRecord& record);

class TileCache {
public:
    struct Entry {
        std::vector<std::uint8_t> value;
        bool dirty = false;  // newer than the database's row
        std::list<std::string>::iterator node;
    };

    TileCache() = default;
    // Flushes, then closes the database.
    ~TileCache();
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    // Opens (or creates) the cache database with a row limit. A limit of 0 or less drops the
    // database (memory only) and succeeds; one below twice the memory limit is refused. The same
    // file again only changes the limit. A file that cannot be opened or counted leaves the cache
    // without database.
    bool Open(const std::string& path, std::int64_t rowLimit);
    // The memory entry, or null; reading does not change the recency order.
    const Entry* Find(const std::string& key) const;
    // Creates or replaces the entry and makes it the most recent; false for an empty value.
    bool Put(const std::string& key, std::vector<std::uint8_t> value, bool dirty);
    // Drops the key from memory and, unless memoryOnly, its database row. With memoryOnly: whether
    // the key was in memory; otherwise whether the deletion succeeded.
    bool Remove(const std::string& key, bool memoryOnly);
    // Evicts half the memory limit when memory holds too many entries (writing the dirty ones
    // to the database) and cuts the database to its row limit.
    void Trim();
    // Writes every dirty entry, empties memory and closes the database.
    void Flush();

    // Reads a row of the database into `out`; false when there is no database or no such row.
    bool ReadRow(const std::string& key, std::vector<std::uint8_t>& out);
    // Closes the database (its file stays); the cache goes on in memory.
    void CloseDatabase();

    void SetMemoryLimit(std::int64_t limit) noexcept { memoryLimit_ = limit; }
    std::int64_t MemoryLimit() const noexcept { return memoryLimit_; }
    std::size_t MemoryCount() const noexcept { return index_.size(); }
    bool HasDatabase() const noexcept { return database_ != nullptr; }
    std::int64_t RowCount() const noexcept { return database_ ? database_->rowCount : 0; }
    std::int64_t RowLimit() const noexcept { return database_ ? database_->rowLimit : 0; }
    const std::string& Path() const noexcept { return path_; }

private:
    struct Database {
        std::int64_t rowLimit = 0;
        std::int64_t rowCount = 0;
        SqliteBase connection;
    };

    // Writes one entry; `added` counts a row that did not exist. False on failure.
    bool WriteEntry(const std::string& key, const Entry& entry, std::int64_t& added);
    // Deletes up to `rows` rows whose keys are not in memory; false on failure, else the row
    // count is lowered by what was deleted. Runs inside the caller's transaction.
    bool CutRows(std::int64_t rows);
    void EvictOldest();

    std::map<std::string, Entry> index_;
    std::list<std::string> recency_;  // most recently put first
    std::int64_t memoryLimit_ = 500;
    std::unique_ptr<Database> database_;
    std::string path_;
};

}  // namespace Tavrik
