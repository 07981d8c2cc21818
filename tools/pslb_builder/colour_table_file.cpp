// The shipped colour table from its text file.
#include "tools/pslb_builder/colour_table_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace Tavrik::PslbBuilder {
namespace {

constexpr std::size_t kHexColourLength = 6;
constexpr int kHexBase = 16;

bool ParseColour(const std::string& text, PaletteEntry& colour)
{
    if (text.size() != kHexColourLength) return false;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, kHexBase);
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    colour = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value), 0xFF};
    return true;
}

}  // namespace

bool ReadColourTableFile(const std::string& path, ColorTable& table, std::string& error)
{
    table.Clear();
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::vector<PaletteEntry>> schemes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string token;
        fields >> token;
        std::vector<PaletteEntry> colours;
        for (std::string hex; fields >> hex;) {
            PaletteEntry colour;
            if (!ParseColour(hex, colour)) {
                error = path + ": bad colour in '" + line + "'";
                return false;
            }
            colours.push_back(colour);
        }
        if (schemes.empty()) schemes.resize(colours.size());
        if (colours.empty() || colours.size() != schemes.size()) {
            error = path + ": every token needs one colour per scheme: '" + line + "'";
            return false;
        }
        table.AddName(token);
        for (std::size_t s = 0; s < colours.size(); ++s) schemes[s].push_back(colours[s]);
    }
    for (std::size_t s = 0; s < schemes.size(); ++s) {
        if (!table.AddPalette(static_cast<std::uint8_t>(s), schemes[s])) {
            error = path + ": palette " + std::to_string(s) + " does not match the tokens";
            return false;
        }
    }
    return true;
}

}  // namespace Tavrik::PslbBuilder
