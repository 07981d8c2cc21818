// Soundings in render tiles. A sounding is a row of glyphs that a tile border can cut: among the
// soundings whose glyphs cross a border the tile keeps the shallowest per position along that
// border, thins them along the border and draws them whole, also beyond the border. Both tiles
// at a border make the same choice from the same soundings, so each border sounding appears
// exactly once in the composed view. The other soundings are drawn when they lie inside the tile
// and do not overlap one already drawn.
#include <map>
#include <set>
#include <vector>

#include "portrayal/draw_lists/draw_buffers.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/draw_lists/s57_draw_t.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/cs_soundings.h"
#include "presentation/presentation_rule.h"
#include "store/oec_layout.h"

namespace Tavrik {
namespace {

// The bits are 1 shifted by the side's number, 0 to 3, which is also the side's index in the
// `borders` array of DrawSoundings. The two must change together.
constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kTop = 2;
constexpr std::uint8_t kRight = 4;
constexpr std::uint8_t kBottom = 8;
constexpr std::uint8_t kSweptFlag = 0x40;
constexpr std::uint8_t kLowAccuracyFlag = 0x80;

// `index` is the sounding's number in a run of ForEachSounding and links the choosing run to the
// drawing run. `depth` is the stored integer, not yet divided by the depth factor.
struct SoundingCandidate {
    std::int32_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t depth = 0;
};

using BorderMap = std::map<std::int32_t, SoundingCandidate>;

// Shared edges count as inside, in agreement with BorderMask, where a box that merely touches a
// border does not cross it.
bool Inside(const IntRect& outer, const IntRect& inner) noexcept {
    return inner.minX >= outer.minX && inner.minY >= outer.minY && inner.maxX <= outer.maxX &&
           inner.maxY <= outer.maxY;
}

// Both comparisons are strict. For a tile from 0 to 256, a box from -5 to 7 crosses the left
// border, while one from 0 to 12 does not. A box over a corner gets two bits.
std::uint8_t BorderMask(const IntRect& box, const IntRect& tile) noexcept {
    std::uint8_t mask = 0;
    if (box.minX < tile.minX && tile.minX < box.maxX) mask |= kLeft;
    if (box.minY < tile.minY && tile.minY < box.maxY) mask |= kTop;
    if (box.minX < tile.maxX && tile.maxX < box.maxX) mask |= kRight;
    if (box.minY < tile.maxY && tile.maxY < box.maxY) mask |= kBottom;
    return mask;
}

// Shallowest first; x and then y settle equal depths, so the winner does not depend on the order
// in which the soundings are read.
bool Precedes(const SoundingCandidate& a, const SoundingCandidate& b) noexcept {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
}

// A sounding over one border is keyed by its position along it: y for left and right, x for top
// and bottom. One over several borders is keyed by its mask in `corners`, so left with top shares
// key 3. It arrives once for each of its sides, and the repeat changes nothing.
void KeepBorderSounding(std::uint8_t side, std::uint8_t mask, const SoundingCandidate& candidate, BorderMap& border,
                        BorderMap& corners) {
    const bool alongOne = mask == side;
    const std::int32_t key = alongOne ? ((side == kLeft || side == kRight) ? candidate.y : candidate.x) : mask;
    BorderMap& map = alongOne ? border : corners;
    const auto [found, inserted] = map.try_emplace(key, candidate);
    if (!inserted && Precedes(candidate, found->second)) {
        found->second = candidate;
    }
}

// Walks the border in rising position and accepts a sounding only if its box is clear of those
// accepted before it. The general glyph box is used, so the spacing does not vary with the digits
// of a depth.
void PlaceBorderSoundings(const BorderMap& border, std::set<std::int32_t>& placed) {
    std::vector<IntRect> accepted;
    for (const auto& [key, candidate] : border) {
        if (placed.count(candidate.index) != 0) continue;
        const IntRect box = g_soundingGlyphBox.At({candidate.x, candidate.y});
        bool free = true;
        for (const IntRect& other : accepted) {
            if (box.Overlaps(other)) {
                free = false;
                break;
            }
        }
        if (free) {
            placed.insert(candidate.index);
            accepted.push_back(box);
        }
    }
}

}  // namespace

void S57DrawT::DrawSoundings(const DrawItemL& item) {
    const OecDescriptor& descriptor = *item.descriptor;
    SetQueryBox(kOecPrimPoint, item.rule->instructions);
    const std::uint32_t depthFactor = static_cast<std::uint32_t>(cell->Header().somf);
    const IntRect& tile = g_passRect;
    BorderMap borders[4];
    BorderMap corners;
    std::vector<std::int16_t> glyphs;
    const bool complete = ForEachSounding(descriptor, [&](std::int32_t index, const IntPoint& screen) {
        // The general box sorts out soundings far from any border before their glyphs are
        // composed, which is the costlier step.
        const IntRect generic = g_soundingGlyphBox.At(screen);
        if (!generic.Overlaps(tile) || Inside(tile, generic)) return;
        // The stored depth is divided by the cell's factor: 123 with factor 10 is formatted as
        // 12.3. A factor of 0 counts as 1 to avoid a division by zero.
        CsSNDFRM(static_cast<double>(g_currentSounding.depth) / (depthFactor != 0 ? depthFactor : 1),
                 (g_currentSounding.flags & kSweptFlag) != 0, (g_currentSounding.flags & kLowAccuracyFlag) != 0, glyphs);
        ExtentBox exact;
        SymbolIndicesExtent(glyphs, exact);
        const IntRect box = exact.At(screen);
        // The test is repeated with the real glyphs, whose box may stay inside the tile where the
        // general one crosses the border.
        if (!box.Overlaps(tile) || Inside(tile, box)) return;
        const std::uint8_t mask = BorderMask(box, tile);
        const SoundingCandidate candidate{index, screen.x, screen.y, g_currentSounding.depth};
        for (int side = 0; side < 4; ++side) {
            const std::uint8_t bit = static_cast<std::uint8_t>(1 << side);
            if ((mask & bit) != 0) KeepBorderSounding(bit, mask, candidate, borders[side], corners);
        }
    });
    // Nothing is drawn after a broken run: a choice from part of the soundings could differ from
    // the neighbour tile's and cut or double a sounding at the border.
    if (!complete) return;
    std::set<std::int32_t> placed;
    for (const BorderMap& border : borders) {
        PlaceBorderSoundings(border, placed);
    }
    // Corner soundings skip the thinning; the one kept for each mask is drawn in any case.
    for (const auto& [mask, candidate] : corners) {
        placed.insert(candidate.index);
    }
    // The plane starts empty for each item, so soundings are kept apart only from others of the
    // same descriptor.
    Plane plane;
    ForEachSounding(descriptor, [&](std::int32_t index, const IntPoint& screen) {
        const IntRect generic = g_soundingGlyphBox.At(screen);
        CurrentSoundingGlyphs(depthFactor, glyphs);
        // Chosen border soundings are drawn without further tests, even past the border. Any other
        // must overlap the tile and find its place free.
        if (placed.count(index) == 0) {
            if (!generic.Overlaps(tile) || !plane.IsFree(generic)) return;
            if (!Inside(tile, generic)) {
                ExtentBox exact;
                SymbolIndicesExtent(glyphs, exact);
                // A sounding whose real glyphs cross the border but which was not chosen is
                // dropped here. One whose general box alone crosses it still belongs to this tile.
                if (!Inside(tile, exact.At(screen))) return;
            }
        }
        plane.Add(generic);
        DrawSymbolsAt(glyphs, screen.x, screen.y);
    });
}

}  // namespace Tavrik
