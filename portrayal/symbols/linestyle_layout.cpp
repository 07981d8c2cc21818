// Compiling a complex line style into path items and symbol groups with their intervals.
#include "portrayal/symbols/linestyle_layout.h"

#include <algorithm>
#include <cstdlib>

#include "portrayal/symbols/symbol_drawing.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"

namespace Tavrik {

namespace {

// Walks the strokes in order, descending into called point symbols, and hands every path with
// a pen or a brush to `visit`.
template <typename Visit>
void VisitPaths(const PresentationLibrary& library, const StrokeList& strokes, int depth, Visit&& visit)
{
    // Null strokes are skipped. A called symbol's paths are visited at the place of its call, so
    // the visitor meets everything in drawing order.
    for (const auto& stroke : strokes) {
        if (!stroke) {
            continue;
        }
        if (stroke->Kind() == Stroke::kPath) {
            // The kind check is what makes the cast valid; strokes of other kinds carry no path
            // and fall through.
            visit(static_cast<const SkPath&>(*stroke));
        } else if (stroke->Kind() == Stroke::kSymbolCall && depth < kMaxSymbolCallDepth) {
            // The depth limit ends the recursion when symbols call themselves or each other. A
            // name the library doesn't have gives null and adds nothing.
            const Symbol* called = library.GetSymbols().Find(static_cast<const SkSC&>(*stroke).SymbolName());
            if (called != nullptr) {
                VisitPaths(library, called->Strokes(), depth + 1, visit);
            }
        }
    }
}

// Orders items by start, then by end, so 0..4 comes before 0..9 and both before 2..3. Items with
// the same interval end up in no particular order.
template <typename Item>
void SortByInterval(std::vector<std::unique_ptr<Item>>& items)
{
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a->start != b->start ? a->start < b->start : a->end < b->end;
    });
}

}  // namespace

void LinestyleSymbolItem::TakeColour(const SymbolRenderer& renderer, const Linestyle& style)
{
    const Palette* palette = renderer.CurrentPalette();
    const PresentationLibrary* library = renderer.Library();
    // Leaving early keeps the colour the item was constructed with.
    if (palette == nullptr || library == nullptr) {
        return;
    }
    // Each visit overwrites the colour, so the last path met decides it. The walk covers the whole
    // style, not just this group's strokes, which gives every group of a style the same colour.
    VisitPaths(*library, style.Strokes(), 0, [&](const SkPath& path) {
        if (const auto& pen = path.GetPen()) {
            color = SymbolColor(*palette, pen->color, pen->alpha);
        } else if (const auto& brush = path.GetBrush()) {
            color = SymbolColor(*palette, brush->color, brush->alpha);
        }
    });
}

// Each pass takes at least the front piece out of `pending`, so the loop ends. With pieces 0..4,
// 10..14 and 3..11, the first pass takes pieces 0 and 2 and widens to 0..11, while piece 1 was
// already passed over and forms the second group.
std::vector<std::vector<std::size_t>> GroupPieces(const std::vector<PendingPiece>& pieces)
{
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> pending(pieces.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i] = i;
    }
    while (!pending.empty()) {
        std::vector<std::size_t> group{pending.front()};
        std::int32_t left = pieces[pending.front()].left;
        std::int32_t right = pieces[pending.front()].right;
        std::vector<std::size_t> rest;
        for (std::size_t k = 1; k < pending.size(); ++k) {
            const PendingPiece& piece = pieces[pending[k]];
            // Both ends are inclusive, so 0..4 and 4..8 share a group.
            if (piece.left <= right && piece.right >= left) {
                group.push_back(pending[k]);
                left = std::min(left, piece.left);
                right = std::max(right, piece.right);
            } else {
                rest.push_back(pending[k]);
            }
        }
        groups.push_back(std::move(group));
        pending = std::move(rest);
    }
    return groups;
}

void LinestyleLayout::Clear() noexcept
{
    extent = 0;
    start = 0;
    period = 0;
    style = nullptr;
    pathItems.clear();
    symbolGroups.clear();
}

// While building, `period` holds the rightmost edge rather than a length. The first interval
// replaces the zeros left by Clear, so a lone piece at 5..9 gives 5 and 9, not 0 and 9.
void LinestyleLayout::TakeInterval(std::int32_t left, std::int32_t right, bool& firstPiece) noexcept
{
    if (firstPiece) {
        start = left;
        period = right;
        firstPiece = false;
    } else {
        start = std::min(start, left);
        period = std::max(period, right);
    }
}

void LinestyleLayout::Build(SymbolRenderer* renderer, const Linestyle* lineStyle)
{
    // `extent` only grows through max below, so it must restart from zero.
    Clear();
    style = lineStyle;
    if (renderer == nullptr || lineStyle == nullptr) {
        return;
    }
    SymbolPlacement placement;
    placement.scale = renderer->SymbolScale();
    placement.pixelSize = renderer->PixelSize();
    std::vector<PendingPiece> pending;
    bool firstPiece = true;
    for (const auto& stroke : lineStyle->Strokes()) {
        if (!stroke || (stroke->Kind() != Stroke::kPath && stroke->Kind() != Stroke::kSymbolCall)) {
            continue;
        }
        const Stroke* piece = stroke.get();
        // Each stroke is rendered alone to get its own pixel bounds, measured with the style's
        // pivot placed at 0, 0.
        const PixelRect drawn = renderer->RenderStrokes(lineStyle->PivotX(), lineStyle->PivotY(), 0, 0, {&piece, 1}, 0, 1);
        const auto line = stroke->Kind() == Stroke::kPath
                              ? renderer->IsHorizontalPenLine(*lineStyle, static_cast<const SkPath&>(*stroke))
                              : HorizontalPenLine{};
        std::int32_t reach = std::max(std::abs(drawn.top), std::abs(drawn.bottom));
        // A symbol image turns with the line, so its width can end up pointing across it. A piece
        // 20 wide and 3 above and below the line reaches 20, not 3.
        if (!line.horizontal) {
            reach = std::max(reach, drawn.right - drawn.left);
        }
        extent = std::max(extent, reach);
        if (!line.horizontal) {
            pending.push_back({stroke.get(), drawn.left, drawn.right});
            continue;
        }
        auto item = std::make_unique<LinestylePathItem>();
        item->start = drawn.left;
        item->end = drawn.right;
        if (const Palette* palette = renderer->CurrentPalette()) {
            item->color = SymbolColor(*palette, line.pen->color, line.pen->alpha);
        }
        item->width = placement.PenPixels(line.pen->width);
        item->cap = line.pen->cap;
        item->join = line.pen->join;
        item->offset = line.offset;
        TakeInterval(item->start, item->end, firstPiece);
        pathItems.push_back(std::move(item));
    }
    // Grouping has to wait until all strokes are measured. No group is empty, so front() is valid.
    for (const auto& group : GroupPieces(pending)) {
        auto item = std::make_unique<LinestyleSymbolItem>();
        item->start = pending[group.front()].left;
        item->end = pending[group.front()].right;
        for (std::size_t index : group) {
            item->strokes.push_back(pending[index].stroke);
            // The group's interval becomes the union of its pieces' intervals.
            item->start = std::min(item->start, pending[index].left);
            item->end = std::max(item->end, pending[index].right);
        }
        item->TakeColour(*renderer, *lineStyle);
        TakeInterval(item->start, item->end, firstPiece);
        symbolGroups.push_back(std::move(item));
    }
    SortByInterval(pathItems);
    SortByInterval(symbolGroups);
    for (auto& group : symbolGroups) {
        // One path item must span the group by itself: paths 0..5 and 5..10 together don't cover a
        // group at 2..8. Testing before the shift below is fine, because both lists move by the
        // same amount.
        group->covered = std::any_of(pathItems.begin(), pathItems.end(), [&](const auto& path) {
            return path->start <= group->start && path->end >= group->end;
        });
    }
    // Moves everything right so that the leftmost piece starts at 0. Pieces at -3..5 and 8..12
    // become 0..8 and 11..15, and the period becomes 15. When no piece starts left of the pivot,
    // the intervals stay and the period is the rightmost edge.
    if (start < 0) {
        // The repetition reaches at least to the pivot: a single piece at -10..-4 gives a period
        // of 10, not 6.
        period = std::max(period, 0);
        for (auto& item : pathItems) {
            item->start -= start;
            item->end -= start;
        }
        for (auto& item : symbolGroups) {
            item->start -= start;
            item->end -= start;
        }
        period -= start;
    }
    // `start` was the shift for both loops and the period, so it can be reset only here.
    start = 0;
}

}  // namespace Tavrik
