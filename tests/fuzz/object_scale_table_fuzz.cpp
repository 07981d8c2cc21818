// The class display-scale reader (global.smc) on damaged input: whatever loads is written again
// and must read back to the same bytes.
#include <cstdint>
#include <vector>

#include "store/object_scale_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tavrik::ObjectScaleTable table;
    if (!table.LoadBytes(std::vector<std::uint8_t>(data, data + size))) {
        if (!table.values.empty()) __builtin_trap();
        return 0;
    }
    const std::vector<std::uint8_t> written = table.Bytes();
    Tavrik::ObjectScaleTable again;
    if (!again.LoadBytes(written) || again.Bytes() != written) __builtin_trap();
    return 0;
}
