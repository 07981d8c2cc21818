// One S-52 vector definition as a source file gives it, before conversion to strokes.
#pragma once

#include <string>

#include "presentation/symbol.h"

namespace Tavrik::PslbBuilder {

enum class ItemKind { kSymbol, kLinestyle, kPattern };

struct SourceItem {
    ItemKind kind = ItemKind::kSymbol;
    std::string name;
    int pivotX = 0;
    int pivotY = 0;
    // The drawing commands (SP, SW, ST, PU, PD, CI, AA, PM, FP, EP, SC), ";"-terminated.
    std::string vectors;
    // Colour references: per colour a letter followed by a five-letter token ("ACHMGDBCHBLK").
    std::string colorRefs;
    // Patterns only.
    PatternFill fill;
};

}  // namespace Tavrik::PslbBuilder
