// Building the cell index: largest entries first, each going to the one quadrant that holds it
// or staying in the node while there is room.
#include "store/cell_quadtree.h"

#include <algorithm>
#include <utility>

namespace Tavrik {
namespace {

constexpr int kQuadrant1 = 0;
constexpr int kQuadrant2 = 1;
constexpr int kQuadrant3 = 2;
constexpr int kQuadrant4 = 3;

void BoundingBox(const std::vector<const CellEntry*>& list, double (&box)[4]) noexcept
{
    box[0] = list.front()->extent[0];
    box[1] = list.front()->extent[1];
    box[2] = list.front()->extent[2];
    box[3] = list.front()->extent[3];
    for (const CellEntry* entry : list) {
        box[0] = std::min(box[0], entry->extent[0]);
        box[1] = std::min(box[1], entry->extent[1]);
        box[2] = std::max(box[2], entry->extent[2]);
        box[3] = std::max(box[3], entry->extent[3]);
    }
}

int QuadrantOfCentre(const CellEntry& entry, double ncx, double ncy) noexcept
{
    const double ex = (entry.extent[0] + entry.extent[2]) / 2;
    const double ey = (entry.extent[1] + entry.extent[3]) / 2;
    if (ey < ncy) return ex < ncx ? kQuadrant3 : kQuadrant4;
    return ex < ncx ? kQuadrant2 : kQuadrant1;
}

// The quadrant of a large node that holds the whole entry, or -1.
int QuadrantHolding(const CellEntry& entry, const double (&node)[4], double ncx, double ncy) noexcept
{
    const double* e = entry.extent;
    if (e[0] >= node[0] && e[1] >= node[1] && e[2] < ncx && e[3] < ncy) return kQuadrant3;
    if (e[0] >= ncx && e[1] >= node[1] && e[2] <= node[2] && e[3] < ncy) return kQuadrant4;
    if (e[0] >= node[0] && e[1] >= ncy && e[2] < ncx && e[3] <= node[3]) return kQuadrant2;
    if (e[0] >= ncx && e[1] >= ncy && e[2] <= node[2] && e[3] <= node[3]) return kQuadrant1;
    return -1;
}

}  // namespace

void CellQuadtree::Clear() noexcept
{
    std::fill(std::begin(extent), std::end(extent), 0.0);
    entries.clear();
    for (auto& child : children) child.reset();
}

void CellQuadtree::Build(std::vector<const CellEntry*> list)
{
    Clear();
    if (list.empty()) return;
    std::stable_sort(list.begin(), list.end(), [](const CellEntry* a, const CellEntry* b) {
        return a->Width() * a->Height() > b->Width() * b->Height();
    });
    BoundingBox(list, extent);
    const double maxWidth = (extent[2] - extent[0]) / kSmallNodeDivisor;
    const double maxHeight = (extent[3] - extent[1]) / kSmallNodeDivisor;
    // Work list instead of recursion: a catalogue of many equal extents makes a deep, thin tree.
    std::vector<std::pair<CellQuadtree*, std::vector<const CellEntry*>>> pending;
    pending.emplace_back(this, std::move(list));
    while (!pending.empty()) {
        auto [node, items] = std::move(pending.back());
        pending.pop_back();
        const double ncx = (node->extent[0] + node->extent[2]) / 2;
        const double ncy = (node->extent[1] + node->extent[3]) / 2;
        const bool small = node->extent[2] - node->extent[0] <= maxWidth && node->extent[3] - node->extent[1] <= maxHeight;
        std::array<std::vector<const CellEntry*>, 4> quadrants;
        for (const CellEntry* entry : items) {
            const int holding = small ? -1 : QuadrantHolding(*entry, node->extent, ncx, ncy);
            if (holding >= 0)
                quadrants[holding].push_back(entry);
            else if (node->entries.size() < kNodeCapacity)
                node->entries.push_back(entry);
            else
                quadrants[QuadrantOfCentre(*entry, ncx, ncy)].push_back(entry);
        }
        for (int slot = 0; slot < 4; ++slot) {
            if (quadrants[slot].empty()) continue;
            double childExtent[4];
            BoundingBox(quadrants[slot], childExtent);
            // A child given every entry in the node's own box would split the same way for ever;
            // only degenerate boxes do that (a centre that rounds onto an edge or overflows, as
            // in a damaged catalogue), and their entries stay in this node.
            if (quadrants[slot].size() == items.size() && std::equal(std::begin(childExtent), std::end(childExtent),
                                                                     std::begin(node->extent))) {
                node->entries.insert(node->entries.end(), quadrants[slot].begin(), quadrants[slot].end());
                continue;
            }
            node->children[slot] = std::make_unique<CellQuadtree>();
            std::copy(std::begin(childExtent), std::end(childExtent), node->children[slot]->extent);
            pending.emplace_back(node->children[slot].get(), std::move(quadrants[slot]));
        }
    }
}

void CellQuadtree::CollectInRect(const CellQuadtree* node, const WorldRect& rect, std::vector<const CellEntry*>& out)
{
    Query(node, rect, out, [](const CellEntry&) { return true; });
}

bool CellQuadtree::NodeMeets(const CellQuadtree& node, const WorldRect& rect) noexcept
{
    return node.extent[0] <= rect.maxX && rect.minX <= node.extent[2] && node.extent[1] <= rect.maxY &&
           rect.minY <= node.extent[3];
}

bool CellQuadtree::EntryOverlaps(const CellEntry& entry, const WorldRect& rect) noexcept
{
    return entry.extent[0] < rect.maxX && rect.minX < entry.extent[2] && entry.extent[1] < rect.maxY &&
           rect.minY < entry.extent[3];
}

}  // namespace Tavrik
