// The catalogue reader (cells.cat) on damaged input. Whatever loads is written again, read back
// to the same bytes, and its index is walked and queried for a view.
#include <cstdint>
#include <vector>

#include "store/chart_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tavrik::ChartLibrary library;
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (!library.LoadCatalogBytes(bytes)) {
        if (!library.Entries().empty()) __builtin_trap();
        return 0;
    }
    const std::vector<std::uint8_t> written = library.CatalogBytes();
    Tavrik::ChartLibrary again;
    if (!again.LoadCatalogBytes(written) || again.CatalogBytes() != written) __builtin_trap();
    std::vector<const Tavrik::CellEntry*> chosen;
    ViewTransform view;
    view.Zoom(64);
    library.CellsForView(view, 0.28f, chosen);
    Tavrik::CellQuadtree::CollectInRect(library.Index(), {-1e300, -1e300, 1e300, 1e300}, chosen);
    return 0;
}
