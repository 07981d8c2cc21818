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
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/int_geometry.h"
#include "portrayal/draw_lists/small_object_pool.h"
#include "presentation/draw_list_context.h"
#include "presentation/inst_list.h"
#include "store/oec_layout.h"

namespace Tavrik {

class OECFile;
struct OecDescriptor;
class PresentationRule;

class S57Draw : public DrawListContext {
public:
    // One piece of drawing work of a cell: a whole layer with its rule (kind 0), the output of a
    // procedure for one area (1) or one point (2), or symbols at a screen point (3, 4 with angles).
    // Items are blocks of the small-object pool.
    struct DrawItem : PoolObject {
        virtual ~DrawItem() = default;
        virtual std::uint8_t Kind() const noexcept = 0;
        // The primitive the item is drawn with: 1 point, 2 line, 3 area.
        virtual std::uint8_t Group() const noexcept = 0;
        virtual std::uint8_t Priority() const noexcept = 0;
        // The instructions the item draws; null for symbol items.
        virtual const InstList* Elements() const noexcept = 0;
    };
    struct DrawItemL final : DrawItem {
        DrawItemL(const OecDescriptor* layer, const PresentationRule* layerRule) noexcept
            : descriptor(layer), rule(layerRule) {}
        std::uint8_t Kind() const noexcept override { return 0; }
        std::uint8_t Group() const noexcept override;
        std::uint8_t Priority() const noexcept override;
        const InstList* Elements() const noexcept override;
        const OecDescriptor* descriptor;
        const PresentationRule* rule;
    };
    struct DrawItemA final : DrawItem {
        std::uint8_t Kind() const noexcept override { return 1; }
        std::uint8_t Group() const noexcept override { return 3; }
        std::uint8_t Priority() const noexcept override { return priority; }
        const InstList* Elements() const noexcept override { return &instructions; }
        std::int32_t geometryOffset = 0;
        std::int32_t geometryLength = 0;
        InstList instructions;
        std::uint8_t priority = 0;
    };
    struct DrawItemP final : DrawItem {
        std::uint8_t Kind() const noexcept override { return 2; }
        std::uint8_t Group() const noexcept override { return 1; }
        std::uint8_t Priority() const noexcept override { return priority; }
        const InstList* Elements() const noexcept override { return &instructions; }
        std::int32_t x = 0;
        std::int32_t y = 0;
        InstList instructions;
        std::uint8_t priority = 0;
    };
    struct DrawItemSYS final : DrawItem {
        std::uint8_t Kind() const noexcept override { return 3; }
        std::uint8_t Group() const noexcept override { return 1; }
        std::uint8_t Priority() const noexcept override { return priority; }
        const InstList* Elements() const noexcept override { return nullptr; }
        std::int32_t x = 0;
        std::int32_t y = 0;
        PoolVector<std::uint16_t> symbols;
        std::uint8_t priority = 0;
    };
    struct DrawItemSYSA final : DrawItem {
        std::uint8_t Kind() const noexcept override { return 4; }
        std::uint8_t Group() const noexcept override { return 1; }
        std::uint8_t Priority() const noexcept override { return priority; }
        const InstList* Elements() const noexcept override { return nullptr; }
        std::int32_t x = 0;
        std::int32_t y = 0;
        PoolVector<std::uint32_t> entries;  // symbol index << 16 | angle in degrees
        std::uint8_t priority = 0;
    };
    using ItemList = std::vector<std::unique_ptr<DrawItem>>;

    struct EdgeRecord {
        std::int32_t runOffset = 0;     // the key: file offset of the edge's coordinate run
        std::int32_t runLength = 0;     // its length in bytes
        std::int32_t recordOffset = 0;  // feature record that owns the current style
        std::uint8_t areaFlag = 0;      // 0 edge of a line feature, 1 of an area boundary
        std::uint8_t reversed = 0;      // 1 when the feature uses the edge from last to first
        std::uint8_t priority = 0;      // display priority of the current style
        const InstList* instructions = nullptr;  // a cell rule list or an interned list
    };
    // Keyed by the run's file offset; its nodes are blocks of the small-object pool.
    using EdgeTable = std::map<std::int32_t, EdgeRecord, std::less<std::int32_t>,
                               PoolAllocator<std::pair<const std::int32_t, EdgeRecord>>>;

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

    const EdgeTable& Edges() const noexcept { return edges_; }
    // Distinct interned lists (those a later equal list was matched against).
    std::size_t InternedCount() const noexcept { return interned_.size(); }

    // The running hash of a list's instructions, in order.
    static std::uint64_t ListHash(const InstList& list);

    // Stable sorts: items by priority then kind; edges by priority then feature position.
    static void SortItems(ItemList::iterator first, ItemList::iterator last);
    static void SortEdges(std::vector<const EdgeRecord*>::iterator first, std::vector<const EdgeRecord*>::iterator last);

    OECFile* cell = nullptr;  // the cell being portrayed, not owned
    ItemList areaItems;
    ItemList lineItems;
    ItemList pointItems;

protected:
    using FeatureVisit = std::function<void(const OecExtentEntry& entry, std::int32_t position, bool& read)>;
    using PointVisit = std::function<void(const IntPoint& screen, std::int32_t position, bool& read)>;
    using SoundingVisit = std::function<void(std::int32_t index, const IntPoint& screen)>;

    // The rule a layer is drawn with under the display settings; null when it has none.
    const PresentationRule* LayerRule(const OecDescriptor& descriptor);
    // Walks the line or area features of the layer whose boxes meet g_passWorldBox, their edge
    // table read into g_lineData or g_areaData, without those hidden or outside their dates.
    void ForEachFeature(const OecDescriptor& descriptor, const FeatureVisit& visit);
    // The same for point features (entry in g_currentPoint), with their screen points.
    void ForEachPoint(const OecDescriptor& descriptor, const PointVisit& visit);
    // The soundings of a sounding layer in g_passWorldBox (entry in g_currentSounding), counted
    // from 0 in layer order with the hidden ones, which are not visited; false when the frame
    // was abandoned.
    bool ForEachSounding(const OecDescriptor& descriptor, const SoundingVisit& visit);
    // Appends the procedure output for one area feature as an area item.
    void AddAreaItem(const OecExtentEntry& entry, InstList instructions, std::uint8_t priority);
    // Reads the feature record unless `read` is set; false when that fails.
    bool ReadFeatureOnce(std::int32_t position, bool& read);
    // Appends the layer with its rule to the point, line or area items when the display filter
    // shows it.
    void AddLayerItem(const OecDescriptor& descriptor, const PresentationRule& rule);

    // The first procedure of a rule that portrays each feature of the layer on its own (DEPARE,
    // OBSTRN, RESARE or WRECKS), or 0 when it calls none of them.
    static std::uint8_t FeatureProcedure(const InstList& list);
    // Portrays the features of the layer in g_passWorldBox through that procedure. Depth areas
    // become area items with the rule's priority. Restricted areas record their boundaries; the
    // label pass (`forLabels`) also keeps their centred symbols as area items. Obstructions and
    // wrecks go through the handlers below, their points only in the tile pass, which draws the
    // point symbols; wrecks have no line portrayal.
    void CollectFeatureProcedure(const OecDescriptor& descriptor, const PresentationRule& rule, std::uint8_t code,
                                 bool forLabels);

    // Obstructions and wrecks (`obstruction` false for the wreck procedure), one feature of the
    // layer each, as the walks give them; the procedures filter the object themselves and
    // record line and boundary edges. A point's instructions become a point item at its screen
    // position, an area's an area item, both with the priority the procedure leaves.
    void PortrayObstructionPoint(const IntPoint& screen, std::int32_t position, bool& read, std::int32_t classCode,
                                 bool obstruction, const PresentationRule& rule, std::int32_t scaleLimit);
    void PortrayObstructionLine(std::int32_t position, bool& read, std::int32_t classCode,
                                const PresentationRule& rule, std::int32_t scaleLimit);
    void PortrayObstructionArea(const OecExtentEntry& entry, std::int32_t position, bool& read, std::int32_t classCode,
                                bool obstruction, const PresentationRule& rule, std::int32_t scaleLimit);
    // A line feature by its rule: its edges with the rule's list when the rule calls no line
    // procedure (DEPCNT, QUAPOS, SLCONS, SYMINS; the last one counts); otherwise the procedure
    // records the edges, carrying copies of the instructions `keep` selects.
    void PortrayLineFeature(const InstList& list, std::int32_t classCode, std::uint8_t priority,
                            std::int32_t position, bool& read, std::uint8_t areaFlag,
                            const std::function<bool(const InstBS&)>& keep);

private:
    void CollectDepthAreas(const OecDescriptor& descriptor, const PresentationRule& rule);
    void CollectRestrictedAreas(const OecDescriptor& descriptor, const PresentationRule& rule, bool keepSymbols);
    void CollectObstructions(const OecDescriptor& descriptor, const PresentationRule& rule, bool obstruction,
                             bool withPoints);

    EdgeTable edges_;
    std::unordered_multimap<std::uint64_t, std::unique_ptr<InstList>> interned_;
    // Lists handed over while an equal one was interned already: kept, since edges may point to
    // them, and freed with the others.
    std::vector<std::unique_ptr<InstList>> duplicates_;
};

}  // namespace Tavrik
