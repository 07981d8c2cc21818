// Tavrik::CellQuadtree: the spatial index over the extents of the catalogue's entries.
//
// Entries are inserted largest first, so large charts stay near the root while the detailed
// cells sink to small nodes. Each child's extent is the bounding box of the entries handed to
// it, not its geometric quadrant. The tree points into the catalogue without owning anything
// there; the chart library rebuilds it whenever the catalogue changed.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/view_transform.h"
#include "store/cell_entry.h"

namespace Tavrik {

class CellQuadtree {
public:
    // A node keeps up to this many entries that straddle its quadrants (in a small node, any
    // entries) before handing further ones down by their centre.
    static constexpr std::size_t kNodeCapacity = 16;
    // A node no larger than the root's size divided by this in both directions is small.
    static constexpr double kSmallNodeDivisor = 5.0;

    // Slots of the children: quadrant 1 upper right, 2 upper left, 3 lower left, 4 lower right.
    double extent[4] = {0, 0, 0, 0};
    std::vector<const CellEntry*> entries;
    std::array<std::unique_ptr<CellQuadtree>, 4> children;

    // No entries, a zero extent, no children.
    void Clear() noexcept;
    // Replaces the tree with one over `list`, sorted here largest area first.
    void Build(std::vector<const CellEntry*> list);

    // Every indexed entry meeting the rectangle (edges touching count for the nodes; the
    // entries must overlap it with a non-empty interior), without any scale filter.
    static void CollectInRect(const CellQuadtree* node, const WorldRect& rect, std::vector<const CellEntry*>& out);

    // The same walk, keeping only the entries `keep` accepts.
    template <typename Keep>
    static void Query(const CellQuadtree* node, const WorldRect& rect, std::vector<const CellEntry*>& out,
                      Keep&& keep);

private:
    static bool NodeMeets(const CellQuadtree& node, const WorldRect& rect) noexcept;
    static bool EntryOverlaps(const CellEntry& entry, const WorldRect& rect) noexcept;
};

template <typename Keep>
void CellQuadtree::Query(const CellQuadtree* node, const WorldRect& rect, std::vector<const CellEntry*>& out,
                         Keep&& keep)
{
    // An explicit stack: a catalogue of many equal extents makes a deep, thin tree.
    std::vector<const CellQuadtree*> pending;
    if (node != nullptr) pending.push_back(node);
    while (!pending.empty()) {
        const CellQuadtree* current = pending.back();
        pending.pop_back();
        if (!NodeMeets(*current, rect)) continue;
        for (const CellEntry* entry : current->entries) {
            if (EntryOverlaps(*entry, rect) && keep(*entry)) out.push_back(entry);
        }
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
            if (*child) pending.push_back(child->get());
        }
    }
}

}  // namespace Tavrik
