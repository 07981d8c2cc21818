// The S-57 dictionary loader on damaged input. The input is read twice: as a dictionary stream
// of its own, and as a patch on the shipped dictionary (int32 offset, int32 length to cut the
// stream to, then bytes written over it at the offset), so that the damage reaches records deep
// inside a well-formed stream. Whatever loads is looked up by every code and acronym it holds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/reader.h"
#include "platform/resources.h"
#include "store/s57_dictionary.h"

namespace {

using namespace Tavrik;

constexpr std::size_t kPatchHeader = 8;

void LoadAndLookUp(const std::uint8_t* data, std::size_t size)
{
    S57Dictionary dictionary;
    MemReader reader(data, static_cast<std::int32_t>(size));
    if (!dictionary.Load(&reader)) return;
    for (const auto& def : dictionary.Classes()) {
        if (dictionary.FindClass(def->code) != def.get() || dictionary.ClassCode(def->acronym) != def->code)
            __builtin_trap();
    }
    for (const auto& def : dictionary.Attributes()) {
        if (dictionary.FindAttribute(def->code) != def.get() || dictionary.AttributeCode(def->acronym) != def.get())
            __builtin_trap();
    }
}

std::uint32_t Uint32At(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadAndLookUp(data, size);

    const auto shipped = FindResource("IDR_TAVRIK_DICT");
    if (shipped.empty() || size < kPatchHeader) return 0;
    std::vector<std::uint8_t> stream(shipped.begin(), shipped.end());
    const std::size_t offset = Uint32At(data) % stream.size();
    const std::size_t length = Uint32At(data + 4) % (stream.size() + 1);
    const std::size_t patch = std::min(size - kPatchHeader, stream.size() - offset);
    std::copy_n(data + kPatchHeader, patch, stream.begin() + static_cast<std::ptrdiff_t>(offset));
    stream.resize(length);
    LoadAndLookUp(stream.data(), stream.size());
    return 0;
}
