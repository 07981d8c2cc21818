// Loading the program's own presentation library: embedded container first, file second.
#include "presentation/shipped_library.h"

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/presentation_library.h"

namespace Tavrik {

bool LoadShippedPresentationLibrary(PresentationLibrary& library, const std::string& fallbackPath)
{
    const std::span<const std::uint8_t> embedded = FindResource("IDR_TAVRIK_PSLB");
    if (!embedded.empty()) {
        MemReader reader(embedded);
        return library.Load(&reader);
    }
    FileReader file;
    if (!file.Open(fallbackPath)) return false;
    return library.Load(&file);
}

}  // namespace Tavrik
