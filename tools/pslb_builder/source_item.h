// One S-52 vector definition as a source file gives it, before conversion to strokes.
#pragma once

#include <string>

#include "presentation/symbol.h"

namespace Tavrik::PslbBuilder {

enum class ItemKind { kSymbol, kLinestyle, kPattern };

struct SourceItem {
    ItemKind kind = ItemKind::kSymbol;
    std::string name;
    // What the source says the definition shows; for messages and to tell definitions apart.
    std::string description;
    int pivotX = 0;
    int pivotY = 0;
    // The drawing commands (SP, SW, ST, PU, PD, CI, AA, PM, FP, EP, SC), ";"-terminated. Empty for
    // a definition that the source gives only as a picture (a bitmap), which the library cannot draw.
    std::string vectors;
    // Colour references: per colour a letter followed by a five-letter token ("ACHMGDBCHBLK").
    std::string colorRefs;
    // Patterns only.
    PatternFill fill;

    bool IsPicture() const noexcept { return vectors.empty(); }
    bool operator==(const SourceItem&) const = default;
};

}  // namespace Tavrik::PslbBuilder
