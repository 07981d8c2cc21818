// The presentation-library container loader on damaged input. The input is read twice: as a
// container of its own, and as a patch on the shipped container (int32 offset, int32 length to
// cut the container to, then bytes written over it at the offset), so that the damage reaches
// deep into well-formed sections. Whatever loads is then measured and written as JSON and read
// back (for inputs read as containers of their own), which walks every stroke.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/presentation_library.h"

namespace {

using namespace Tavrik;

constexpr std::size_t kPatchHeader = 8;

void Exercise(const Symbols& container, const PresentationLibrary& library, bool viaJson)
{
    for (std::int32_t i = 0; i < container.Count(); ++i) {
        StrokesBounds(container.At(i)->Strokes(), &library);
    }
    if (!viaJson) return;
    nlohmann::json json;
    container.WriteJson(json);
    Symbols reread;
    reread.ReadJson(json);
}

// The JSON pass is left out for patched containers: it would mostly repeat the shipped content
// and slow every run down a hundredfold.
void LoadAndExercise(const std::uint8_t* data, std::size_t size, bool viaJson)
{
    PresentationLibrary library;
    MemReader reader(data, static_cast<std::int32_t>(size));
    if (!library.Load(&reader)) return;
    Exercise(library.GetSymbols(), library, viaJson);
    Exercise(library.GetLinestyles(), library, viaJson);
    Exercise(library.GetPatterns(), library, viaJson);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadAndExercise(data, size, true);

    const std::span<const std::uint8_t> shipped = FindResource("IDR_TAVRIK_PSLB");
    if (shipped.empty() || size < kPatchHeader) return 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::memcpy(&offset, data, 4);
    std::memcpy(&length, data + 4, 4);
    std::vector<std::uint8_t> patched(shipped.begin(), shipped.end());
    patched.resize(std::min<std::size_t>(patched.size(), length));
    if (patched.empty()) return 0;
    offset %= patched.size();
    const std::size_t count = std::min(size - kPatchHeader, patched.size() - offset);
    std::memcpy(patched.data() + offset, data + kPatchHeader, count);
    LoadAndExercise(patched.data(), patched.size(), false);
    return 0;
}
