/*
 * Finds the palette before the token's index, so a missing library or palette fails and leaves
 * `colour` as the caller had it, while an unknown token still counts as success.
 */
#include "app/layers/layer_colours.h"

#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"

namespace Tavrik {

bool ResolveSchemeColour(const char* token, Rgba& colour)
{
    if (g_presentationLibrary == nullptr) return false;
    const ColorTable& table = g_presentationLibrary->GetColorTable();
    const Palette* palette = table.FindPalette(g_displaySettings.colorScheme);
    if (palette == nullptr) return false;
    const std::int32_t index = table.IndexOf(token);
    if (index < 0) {
        colour = Rgba{};
        return true;
    }
    const PaletteEntry entry = palette->Color(index);
    colour = Rgba{entry.r, entry.g, entry.b, entry.a};
    return true;
}

}  // namespace Tavrik
