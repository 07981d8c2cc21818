// The table is a sorted constant array of code and text pairs: nothing is built or allocated
// before a lookup, and lookups from any thread only read it.
#include "auxdata/epsg_table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Tavrik {

namespace {

struct EpsgRow {
    std::int32_t code;
    const char* definition;
};

#include "auxdata/epsg_rows.inc"

}  // namespace

std::string EpsgToProj4(int code) {
    const auto row = std::lower_bound(std::begin(kEpsgRows), std::end(kEpsgRows), code,
                                      [](const EpsgRow& r, int wanted) { return r.code < wanted; });
    if (row == std::end(kEpsgRows) || row->code != code) return {};
    return row->definition;
}

}  // namespace Tavrik
