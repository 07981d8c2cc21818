// Packing an empty R*Tree index in one pass. Inserting rows one at a time makes SQLite's R*Tree
// choose a leaf, rewrite it and its ancestors, and reinsert or split overfull nodes for every
// row: about 7 microseconds a row here, most of a large write. A layer that receives many rows
// into an empty index instead has its tree built at once by sort-tile-recursive packing and
// written straight into the index's three shadow tables, in the R*Tree module's own format
// (SQLite's ext/rtree/rtree.c):
//   X_node(nodeno INTEGER PRIMARY KEY, data BLOB)   every node, the root always node 1
//   X_parent(nodeno INTEGER PRIMARY KEY, parentnode) every node but the root
//   X_rowid(rowid INTEGER PRIMARY KEY, nodeno)      the leaf that holds each row
// A node's blob has the root's tree depth (2 bytes; unused elsewhere), its cell count (2 bytes)
// and its cells, each an 8-byte id (the row, or the child node) and the box as four 4-byte
// coordinates (x1, x2, y1, y2), all big-endian, zero-padded to the size of the root's blob. The
// result is an ordinary R*Tree: the module reads, inserts into and deletes from it as from one
// it grew itself, and `rtreecheck` finds it sound.
#pragma once

#include "core/int_geometry.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Tavrik {

class SqliteBase;

// One row of an R*Tree index: the row id and its box.
struct IndexEntry {
    std::int64_t rowId = 0;
    IntRect box{};
};

// Whether the rtree_i32 table `rtreeName` holds no row and no node beyond its empty root; false
// also when it cannot be read.
bool RtreeIsEmpty(SqliteBase& database, std::string_view rtreeName);

// Writes `entries` into the empty rtree_i32 table `rtreeName` as one packed tree. Runs inside
// a savepoint of its own: false, with the index left as it was, when the index is not empty or
// any write fails.
bool PackRtree(SqliteBase& database, std::string_view rtreeName, const std::vector<IndexEntry>& entries);

}  // namespace Tavrik
