// Tavrik::S57Draw: the draw list that collects one chart cell's portrayal for one render pass.
//
// Lines and area boundaries are drawn per edge, not per feature: every edge is recorded once per
// pass, keyed by the file offset of its coordinate run, with the instruction list of the
// feature of highest display priority that uses it (the one added last on equal priority), so a
// boundary shared by several features is drawn once, in the style of the most important one.
// The conditional procedures build instruction lists while drawing; equal lists are interned so
// that the edges of many features share one list. The draw list owns every interned list and
// frees them all when it is reset for the next cell; edge records only refer to their lists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "presentation/draw_list_context.h"
#include "presentation/inst_list.h"

namespace Tavrik {

class S57Draw : public DrawListContext {
public:
    struct EdgeRecord {
        std::int32_t runOffset = 0;     // the key: file offset of the edge's coordinate run
        std::int32_t runLength = 0;     // its length in bytes
        std::int32_t recordOffset = 0;  // feature record that owns the current style
        std::uint8_t areaFlag = 0;      // 0 edge of a line feature, 1 of an area boundary
        std::uint8_t reversed = 0;      // 1 when the feature uses the edge from last to first
        std::uint8_t priority = 0;      // display priority of the current style
        const InstList* instructions = nullptr;  // a cell rule list or an interned list
    };

    // Links the conditional procedures to the engine's shared feature buffers.
    S57Draw();
    ~S57Draw() override;
    S57Draw(const S57Draw&) = delete;
    S57Draw& operator=(const S57Draw&) = delete;

    // Ends a cell: forgets every edge and frees every interned list.
    virtual void Reset();

    bool AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                 std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) override;
    // Walks g_lineData (primitive 2, skipping edges with 0x10) or g_areaData (3, skipping 0x10
    // and 0x80) through the virtual AddItem.
    bool AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                         const InstList* instructions, std::int32_t recordOffset) override;
    const InstList* FindInstructionList(const InstList& list) const override;
    const InstList* InternInstructionList(std::unique_ptr<InstList> list) override;

    const std::map<std::int32_t, EdgeRecord>& Edges() const noexcept { return edges_; }
    // Distinct interned lists (those a later equal list was matched against).
    std::size_t InternedCount() const noexcept { return interned_.size(); }

    // The running hash of a list's instructions, in order.
    static std::uint64_t ListHash(const InstList& list);

private:
    std::map<std::int32_t, EdgeRecord> edges_;
    std::unordered_multimap<std::uint64_t, std::unique_ptr<InstList>> interned_;
    // Lists handed over while an equal one was interned already: kept, since edges may point to
    // them, and freed with the others.
    std::vector<std::unique_ptr<InstList>> duplicates_;
};

}  // namespace Tavrik
