// The presentation library: everything the S-52 portrayal draws with, read once at start-up from
// one container (the PSL container) and read-only afterwards, without locks, by the UI thread and
// the render thread.
//
// Container form (little-endian):
//   header     3 bytes "PSL", 1 byte not interpreted, int32 version
//   colours    the colour-table section (ColorTable)
//   symbols    three item sections: point symbols, line styles, patterns (Symbols)
// Bytes after the patterns section are not read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "presentation/color_table.h"
#include "presentation/symbols.h"

namespace Tavrik {

class IReader;

class PresentationLibrary {
public:
    PresentationLibrary() = default;
    PresentationLibrary(const PresentationLibrary&) = delete;
    PresentationLibrary& operator=(const PresentationLibrary&) = delete;

    // Reads a whole container from the reader's position; the reader stays open and owned by the
    // caller. A null or closed reader gives false and leaves the library as it was; any other
    // failure leaves it empty with version 0.
    bool Load(IReader* reader);
    // Version 0; empties the symbols, the line styles, the patterns and the colour table.
    void Clear() noexcept;

    // Writes the container form that Load reads (the container tool and tests); false on a short
    // write.
    bool WriteBinary(std::FILE* stream) const;
    void WriteBinary(std::vector<std::uint8_t>& bytes) const;

    std::int32_t Version() const noexcept { return version_; }
    void SetVersion(std::int32_t version) noexcept { version_ = version; }

    const ColorTable& GetColorTable() const noexcept { return colors_; }
    const Symbols& GetSymbols() const noexcept { return symbols_; }
    const Linestyles& GetLinestyles() const noexcept { return linestyles_; }
    const Patterns& GetPatterns() const noexcept { return patterns_; }
    ColorTable& GetColorTable() noexcept { return colors_; }
    Symbols& GetSymbols() noexcept { return symbols_; }
    Linestyles& GetLinestyles() noexcept { return linestyles_; }
    Patterns& GetPatterns() noexcept { return patterns_; }

private:
    std::int32_t version_ = 0;
    ColorTable colors_;
    Symbols symbols_;
    Linestyles linestyles_;
    Patterns patterns_;
};

// The library of the running engine: created and loaded by the engine start-up, deleted at its
// shut-down after the render thread has stopped; null outside that span.
extern PresentationLibrary* g_presentationLibrary;

}  // namespace Tavrik
