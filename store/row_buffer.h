// The row a writer is building for a layer: which row (0 for a new one), its geometry and the
// field values set so far. The layer owns one buffer and clears it for every row, so that
// writing many rows allocates nothing per row.
#pragma once

#include "core/shape_ref.h"
#include "store/field_value.h"

#include <cstdint>
#include <map>

namespace Tavrik {

struct RowBuffer {
    // 0 inserts a new row; otherwise the TAVRIK_ID of the row to rewrite.
    std::uint32_t rowId = 0;
    // Kind 0 means no geometry. The viewed points and part sizes are not copied: the writer
    // keeps them alive until the row is written.
    ShapeRef geometry;
    // By field position; ascending position is the column order of the statements.
    std::map<std::int32_t, FieldValue> values;

    void Clear() noexcept
    {
        rowId = 0;
        geometry = ShapeRef{};
        values.clear();
    }
};

}  // namespace Tavrik
