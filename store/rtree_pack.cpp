#include "store/rtree_pack.h"

#include "store/sql_names.h"
#include "store/sqlite_base.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

namespace Tavrik {

namespace {

// The depth word and the cell count that open every node.
constexpr std::size_t kNodeHeaderBytes = 4;
// One cell of a two-dimensional rtree_i32: the 8-byte id and four 4-byte coordinates.
constexpr std::size_t kCellBytes = 24;
// The module's smallest node holds at least this many cells of any kind; a root blob too small
// for them is not one it wrote.
constexpr std::size_t kMinimumCapacity = 3;

std::string QuotedShadowName(std::string_view rtreeName, std::string_view suffix)
{
    std::string sql;
    AppendQuotedName(sql, std::string(rtreeName).append(suffix));
    return sql;
}

// The size of the nodes of `rtreeName` when its tree is empty (the root alone, without cells,
// and no row), 0 otherwise or when it cannot be read.
std::size_t EmptyTreeNodeBytes(SqliteBase& database, std::string_view rtreeName)
{
    const std::string node = QuotedShadowName(rtreeName, "_node");
    const std::string rowid = QuotedShadowName(rtreeName, "_rowid");
    if (node.empty() || rowid.empty())
        return 0;
    SqliteStatement query = database.PrepareStatement(
        "SELECT data, EXISTS(SELECT 1 FROM " + node + " WHERE nodeno<>1), EXISTS(SELECT 1 FROM " + rowid +
        ") FROM " + node + " WHERE nodeno=1");
    if (!query || !query.StepRow() || query.ColumnInt(1) != 0 || query.ColumnInt(2) != 0)
        return 0;
    const std::span<const std::uint8_t> root = query.ColumnBlob(0);
    if (root.size() < kNodeHeaderBytes + kMinimumCapacity * kCellBytes || root[2] != 0 || root[3] != 0)
        return 0;
    return root.size();
}

std::uint8_t* PutBigEndian(std::uint8_t* out, std::uint64_t value, int bytes) noexcept
{
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return out + bytes;
}

IntRect Union(std::span<const IndexEntry> cells) noexcept
{
    IntRect box = cells.front().box;
    for (const IndexEntry& cell : cells) {
        box.minX = std::min(box.minX, cell.box.minX);
        box.minY = std::min(box.minY, cell.box.minY);
        box.maxX = std::max(box.maxX, cell.box.maxX);
        box.maxY = std::max(box.maxY, cell.box.maxY);
    }
    return box;
}

// Orders `items` so that each run between consecutive returned offsets is one node of at most
// `capacity` cells: sorted by centre x into vertical slices of about the square root of the
// node count, each slice sorted by centre y and cut into nodes. Ties fall back on the id, so
// the same rows always give the same file.
std::vector<std::size_t> TileIntoNodes(std::vector<IndexEntry>& items, std::size_t capacity)
{
    const auto byX = [](const IndexEntry& a, const IndexEntry& b) {
        const std::int64_t ax = std::int64_t{a.box.minX} + a.box.maxX;
        const std::int64_t bx = std::int64_t{b.box.minX} + b.box.maxX;
        return ax != bx ? ax < bx : a.rowId < b.rowId;
    };
    const auto byY = [](const IndexEntry& a, const IndexEntry& b) {
        const std::int64_t ay = std::int64_t{a.box.minY} + a.box.maxY;
        const std::int64_t by = std::int64_t{b.box.minY} + b.box.maxY;
        return ay != by ? ay < by : a.rowId < b.rowId;
    };
    const std::size_t nodes = (items.size() + capacity - 1) / capacity;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const std::size_t sliceItems = (nodes + slices - 1) / slices * capacity;
    std::sort(items.begin(), items.end(), byX);
    std::vector<std::size_t> starts;
    starts.reserve(nodes + 1);
    for (std::size_t slice = 0; slice < items.size(); slice += sliceItems) {
        const std::size_t end = std::min(slice + sliceItems, items.size());
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(slice), items.begin() + static_cast<std::ptrdiff_t>(end),
                  byY);
        for (std::size_t start = slice; start < end; start += capacity)
            starts.push_back(start);
    }
    starts.push_back(items.size());
    return starts;
}

// The three shadow tables' writes, prepared once for the whole tree.
class ShadowWriter {
public:
    ShadowWriter(SqliteBase& database, std::string_view rtreeName, std::size_t nodeBytes)
        : blob_(nodeBytes)
    {
        const std::string node = QuotedShadowName(rtreeName, "_node");
        const std::string parent = QuotedShadowName(rtreeName, "_parent");
        const std::string rowid = QuotedShadowName(rtreeName, "_rowid");
        if (node.empty() || parent.empty() || rowid.empty())
            return;
        root_ = database.PrepareStatement("UPDATE " + node + " SET data=? WHERE nodeno=1");
        node_ = database.PrepareStatement("INSERT INTO " + node + "(nodeno,data) VALUES(?,?)");
        parent_ = database.PrepareStatement("INSERT INTO " + parent + "(nodeno,parentnode) VALUES(?,?)");
        rowid_ = database.PrepareStatement("INSERT INTO " + rowid + "(rowid,nodeno) VALUES(?,?)");
    }

    bool Ready() const noexcept { return root_ && node_ && parent_ && rowid_; }

    // Node 1 is the root, which exists already and alone carries the tree's depth.
    bool WriteNode(std::int64_t node, std::span<const IndexEntry> cells, std::uint16_t depth)
    {
        std::fill(blob_.begin(), blob_.end(), std::uint8_t{0});
        std::uint8_t* out = PutBigEndian(blob_.data(), node == 1 ? depth : 0, 2);
        out = PutBigEndian(out, cells.size(), 2);
        for (const IndexEntry& cell : cells) {
            out = PutBigEndian(out, static_cast<std::uint64_t>(cell.rowId), 8);
            for (const std::int32_t coordinate : {cell.box.minX, cell.box.maxX, cell.box.minY, cell.box.maxY})
                out = PutBigEndian(out, static_cast<std::uint32_t>(coordinate), 4);
        }
        if (node == 1)
            return root_.BindBlobReferenced(1, blob_) && StepAndReset(root_);
        return node_.BindInt64(1, node) && node_.BindBlobReferenced(2, blob_) && StepAndReset(node_);
    }

    bool WriteParent(std::int64_t node, std::int64_t parent) { return WritePair(parent_, node, parent); }
    bool WriteRowid(std::int64_t rowId, std::int64_t node) { return WritePair(rowid_, rowId, node); }

private:
    static bool StepAndReset(SqliteStatement& statement)
    {
        const bool done = statement.StepDone();
        return statement.Reset() && done;
    }

    static bool WritePair(SqliteStatement& statement, std::int64_t key, std::int64_t value)
    {
        return statement.BindInt64(1, key) && statement.BindInt64(2, value) && StepAndReset(statement);
    }

    std::vector<std::uint8_t> blob_;
    SqliteStatement root_;
    SqliteStatement node_;
    SqliteStatement parent_;
    SqliteStatement rowid_;
};

// Writes the tree level by level from the leaves up, numbering nodes from 2 in the order they
// are written; the level that fits into one node becomes the root, node 1. `level` is used up.
bool WriteTree(ShadowWriter& writer, std::vector<IndexEntry>& level, std::size_t capacity)
{
    // Leaf of every row, written by row id once the leaves are known so the rowid table grows
    // at its end.
    std::vector<std::pair<std::int64_t, std::int64_t>> leafOf;
    leafOf.reserve(level.size());
    std::vector<IndexEntry> above;
    std::uint16_t depth = 0;
    std::int64_t nextNode = 2;
    const auto link = [&](std::span<const IndexEntry> cells, std::int64_t node) {
        for (const IndexEntry& cell : cells) {
            if (depth == 0)
                leafOf.emplace_back(cell.rowId, node);
            else if (!writer.WriteParent(cell.rowId, node))
                return false;
        }
        return true;
    };
    while (level.size() > capacity) {
        const std::vector<std::size_t> starts = TileIntoNodes(level, capacity);
        above.clear();
        above.reserve(starts.size() - 1);
        for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
            const std::span<const IndexEntry> cells(level.data() + starts[n], starts[n + 1] - starts[n]);
            const std::int64_t node = nextNode++;
            if (!writer.WriteNode(node, cells, 0) || !link(cells, node))
                return false;
            above.push_back({node, Union(cells)});
        }
        level.swap(above);
        ++depth;
    }
    if (!writer.WriteNode(1, level, depth) || !link(level, 1))
        return false;
    std::sort(leafOf.begin(), leafOf.end());
    for (const auto& [rowId, node] : leafOf) {
        if (!writer.WriteRowid(rowId, node))
            return false;
    }
    return true;
}

}  // namespace

bool RtreeIsEmpty(SqliteBase& database, std::string_view rtreeName)
{
    return EmptyTreeNodeBytes(database, rtreeName) != 0;
}

bool PackRtree(SqliteBase& database, std::string_view rtreeName, const std::vector<IndexEntry>& entries)
{
    // The module refuses a box whose minimum exceeds its maximum; so does the packer.
    const bool boxesValid = std::all_of(entries.begin(), entries.end(), [](const IndexEntry& entry) {
        return entry.box.minX <= entry.box.maxX && entry.box.minY <= entry.box.maxY;
    });
    const std::size_t nodeBytes = EmptyTreeNodeBytes(database, rtreeName);
    if (!boxesValid || nodeBytes == 0)
        return false;
    if (entries.empty())
        return true;
    const std::size_t capacity = (nodeBytes - kNodeHeaderBytes) / kCellBytes;
    ShadowWriter writer(database, rtreeName, nodeBytes);
    if (!writer.Ready() || !database.Begin())
        return false;
    TransactionGuard guard(&database);
    std::vector<IndexEntry> leaves = entries;
    if (!WriteTree(writer, leaves, capacity))
        return false;
    guard.committed = true;
    if (!database.Commit()) {
        database.Rollback();
        return false;
    }
    return true;
}

}  // namespace Tavrik
