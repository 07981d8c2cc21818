// Layer styles between their stored bytes and instruction lists.
#include "presentation/layer_style.h"

#include "store/data_layer.h"

namespace Tavrik {

bool SetStyle(DataLayer& layer, const InstList& style, const PresentationLibrary* library)
{
    std::vector<std::uint8_t> stored;
    WriteInstList(style, stored, library);
    return layer.SetStyle(stored);
}

bool GetStyle(DataLayer& layer, InstList& style, const PresentationLibrary* library)
{
    FreeInstList(style);
    std::vector<std::uint8_t> stored;
    if (!layer.GetStyle(stored)) return false;
    return ReadStoredInstList(style, stored.data(), stored.size(), library);
}

}  // namespace Tavrik
