// A colour named by a colour token and resolved against the current palette when it is used.
//
// The portrayal engine resolves a copy each time it needs the colour (the frame and window
// background), remembering the palette it resolved against so that it looks the token up again
// only after a change of colour scheme.
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

class Palette;

struct PaletteColor {
    std::uint8_t byToken = 0;          // 1: the colour comes from `token`
    std::string token;                 // a colour token name, e.g. "NODTA"
    std::uint32_t rgba = 0;            // the last resolved colour, bytes R, G, B, A
    const Palette* palette = nullptr;  // the palette `rgba` was resolved against, not owned
};

}  // namespace Tavrik
