// The hidden-object reader (global.ftb) on damaged input, as the editing table and as the
// drawing index: both accept or refuse the same bytes; whatever loads is written again and must
// read back to the same bytes.
#include <cstdint>
#include <vector>

#include "store/hidden_object_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    Tavrik::HiddenObjectTable table;
    Tavrik::HiddenObjectIndex index;
    const bool tableLoaded = table.LoadBytes(bytes);
    if (index.LoadBytes(bytes) != tableLoaded) __builtin_trap();
    if (!tableLoaded) {
        if (!index.Empty() || !table.points.empty() || !table.soundings.empty()) __builtin_trap();
        return 0;
    }
    const std::vector<std::uint8_t> written = table.Bytes();
    Tavrik::HiddenObjectTable again;
    if (!again.LoadBytes(written) || again.Bytes() != written) __builtin_trap();
    return 0;
}
