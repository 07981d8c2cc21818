// The edge table and the interning set of the draw list.
#include "portrayal/draw_lists/s57_draw.h"

#include <algorithm>

#include "portrayal/draw_lists/draw_buffers.h"
#include "presentation/presentation_rule.h"
#include "store/oec_layout.h"

namespace Tavrik {
namespace {

// The interning set starts small: a cell's procedures make a few dozen distinct looks.
constexpr std::size_t kInitialBuckets = 8;

constexpr std::uint8_t kLinePrimitive = 2;
constexpr std::uint8_t kAreaPrimitive = 3;
constexpr std::uint8_t kMaskedEdge = 0x10;
constexpr std::uint8_t kReversedEdge = 0x20;
constexpr std::uint8_t kDataLimitEdge = 0x80;

}  // namespace

S57Draw::S57Draw() : interned_(kInitialBuckets) {
    // The pool of this thread is made first, so that it outlives an engine of the same thread.
    ThreadSmallObjectPool();
    interned_.max_load_factor(1.0f);
    LinkConditionalSymbology();
}

// Virtual calls in a destructor never reach a derived class, and the qualified name makes that
// plain; a derived class has to release its own state itself.
S57Draw::~S57Draw() { S57Draw::Reset(); }

void S57Draw::Reset() {
    areaItems.clear();
    lineItems.clear();
    // Edge records hold bare pointers to interned lists, so they are dropped before the lists are
    // freed below. Pointers obtained from Edges() or InternInstructionList must not be used after
    // a reset.
    edges_.clear();
    pointItems.clear();
    interned_.clear();
    // Clearing the set does not reduce its buckets; rehashing while it is empty lets the table
    // shrink again after a large cell.
    interned_.rehash(kInitialBuckets);
    duplicates_.clear();
    cell = nullptr;
}

bool S57Draw::AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                      std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) {
    const auto [found, inserted] = edges_.try_emplace(runOffset);
    EdgeRecord& record = found->second;
    // A weaker feature changes nothing and gets false. If an edge holds priority 4, a 3 is
    // refused, while another 4 replaces the style.
    if (!inserted && priority < record.priority) {
        return false;
    }
    // Offset and length describe the coordinate run itself, so they are stored once; a later
    // feature replaces just the style fields below.
    if (inserted) {
        record.runOffset = runOffset;
        record.runLength = runLength;
    }
    record.recordOffset = recordOffset;
    record.areaFlag = areaFlag;
    record.reversed = reversed;
    record.priority = priority;
    record.instructions = instructions;
    return true;
}

bool S57Draw::AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                              const InstList* instructions, std::int32_t recordOffset) {
    const OECFile::LineData* edges = nullptr;
    std::uint8_t skipped = kMaskedEdge;
    if (primitive == kLinePrimitive) {
        // The shared buffers must already hold the edge table of the feature named by
        // recordOffset; nothing is read from the cell here.
        edges = &g_lineData;
    } else if (primitive == kAreaPrimitive) {
        edges = &g_areaData;
        skipped |= kDataLimitEdge;
    } else {
        return false;
    }
    bool any = false;
    for (std::int32_t edge = 0; edge < edges->edgeCount; ++edge) {
        const std::uint8_t flags = edges->EdgeFlag(edge);
        if ((flags & skipped) != 0) {
            continue;
        }
        const OecEdgeRef run = edges->EdgeRef(edge);
        const std::uint8_t reversed = (flags & kReversedEdge) != 0 ? 1 : 0;
        // AddItem stands left of the || so that it runs for every edge. The other way round, the
        // first success would stop the remaining edges from being recorded.
        any = AddItem(run.offset, run.size, areaFlag, reversed, priority, instructions, recordOffset) || any;
    }
    return any;
}

std::uint8_t S57Draw::DrawItemL::Group() const noexcept { return descriptor->prim; }
std::uint8_t S57Draw::DrawItemL::Priority() const noexcept { return rule->displayPriority; }
const InstList* S57Draw::DrawItemL::Elements() const noexcept { return &rule->instructions; }

void S57Draw::SortItems(ItemList::iterator first, ItemList::iterator last) {
    // Stability keeps items with equal priority and kind in the order they were added, so the
    // drawing order does not vary between passes over the same input.
    std::stable_sort(first, last, [](const std::unique_ptr<DrawItem>& a, const std::unique_ptr<DrawItem>& b) {
        const auto pa = a->Priority();
        const auto pb = b->Priority();
        return pa != pb ? pa < pb : a->Kind() < b->Kind();
    });
}

void S57Draw::SortEdges(std::vector<const EdgeRecord*>::iterator first,
                        std::vector<const EdgeRecord*>::iterator last) {
    std::stable_sort(first, last, [](const EdgeRecord* a, const EdgeRecord* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->recordOffset < b->recordOffset;
    });
}

std::uint64_t S57Draw::ListHash(const InstList& list) {
    std::uint64_t seed = 0;
    for (const auto& instruction : list) {
        instruction->Hash(seed);
    }
    return seed;
}

const InstList* S57Draw::FindInstructionList(const InstList& list) const {
    const auto [first, last] = interned_.equal_range(ListHash(list));
    for (auto it = first; it != last; ++it) {
        // Different lists can share a hash, so a match counts only after the full comparison.
        if (InstListsEqual(*it->second, list)) {
            return it->second.get();
        }
    }
    return nullptr;
}

const InstList* S57Draw::InternInstructionList(std::unique_ptr<InstList> list) {
    if (list == nullptr) {
        return nullptr;
    }
    // Moving the unique_ptr transfers ownership but leaves the list at its address, so this
    // pointer stays valid until Reset. The caller gets its own list back even when an equal one
    // exists, which keeps edges that already refer to it intact.
    const InstList* given = list.get();
    if (FindInstructionList(*list) != nullptr) {
        duplicates_.push_back(std::move(list));
    } else {
        // The hash can be computed in the same call because std::move is only a cast; the list
        // changes owner inside emplace, after both arguments are evaluated.
        interned_.emplace(ListHash(*list), std::move(list));
    }
    return given;
}

}  // namespace Tavrik
