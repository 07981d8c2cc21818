// What the conditional symbology procedures need of the portrayal engine's draw list.
//
// Procedures that draw lines register the current feature's edges, each with the instruction
// list of its look, and share equal looks through the draw list's interning set. The draw list
// itself (Tavrik::S57Draw) is built in the portrayal engine above this library; it implements
// this interface and hands itself to the procedures.
#pragma once

#include <cstdint>
#include <memory>

#include "presentation/inst_list.h"

namespace Tavrik {

class DrawListContext {
public:
    virtual ~DrawListContext() = default;

    // Records one edge, keyed by the file offset of its coordinate run. True when the edge now
    // carries `instructions`: it was new, or `priority` is at least the one it had. The list is
    // referred to, not copied: it must live until the draw list is reset.
    virtual bool AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                         std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) = 0;
    // AddItem for every drawable edge of the current line (primitive 2) or area (3); true when
    // any call returned true, false for any other primitive.
    virtual bool AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                                 const InstList* instructions, std::int32_t recordOffset) = 0;
    // The interned list equal to `list`, or null.
    virtual const InstList* FindInstructionList(const InstList& list) const = 0;
    // Takes ownership of `list` until the draw list is reset and returns it. When an equal list
    // is interned already, `list` is still kept (edges may point to it) but the set is not
    // changed: the draw list owns every list it was given exactly once, so nothing leaks,
    // nothing is freed twice and no edge is left pointing to a freed list.
    virtual const InstList* InternInstructionList(std::unique_ptr<InstList> list) = 0;
};

}  // namespace Tavrik
