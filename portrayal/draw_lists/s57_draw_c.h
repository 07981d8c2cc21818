// Tavrik::S57DrawC: the draw list of the label pass. Over the whole view at once (so nothing is
// cut at tile borders) it draws the texts of all features, the symbols centred in areas and at
// the middle of line edges, and the texts of the lights and SYMINS procedures. Texts are placed
// first come, first served against the frame's label plane; a label whose anchor lies where a
// larger-scale cell was drawn earlier in the frame is not placed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/int_geometry.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/draw_lists/s57_draw.h"

namespace Tavrik {

class CoverageMask;
class InstTX;

// The boxes of the texts placed in the current frame.
extern Plane g_labelPlane;

// Places one text at (x, y) against the label plane (trying no shift, one text height down, one
// up) and draws it with g_textStyle; false when it fits nowhere or the style has no canvas.
bool PlaceLabelText(const std::string& text, std::int32_t x, std::int32_t y, const InstTX& instruction);

// The smallest screen extent of areas and edges that get labels, in pixels.
double LabelExtentPixels();
// An area takes a centred label when the larger side of its screen bounds exceeds the label extent.
bool AreaTakesLabel(const IntRect& bounds);
// A thinned edge (screen pixels) takes a label at its middle when the larger side of its bounds
// exceeds a quarter of the label extent and its length the whole extent.
bool EdgeTakesLabel(const IntRect& bounds, const IntPoint* points, std::int32_t count);

class S57DrawC final : public S57Draw {
public:
    struct TextEntry {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t position = 0;  // of the feature record
        const InstTX* text = nullptr;
        std::unique_ptr<InstBS> owned;  // a copy made from procedure output
        std::uint8_t priority = 0;
    };

    static S57DrawC& Instance();
    ~S57DrawC() override;

    void Reset() override;
    void Collect(OECFile& cellToDraw);
    void Draw();

    // Only edges of line features whose list holds texts or symbols.
    bool AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                 std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) override;
    bool AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                         const InstList* instructions, std::int32_t recordOffset) override;

    static bool HasLabelContent(std::uint8_t primitive, const InstList& list);

    CoverageMask* coverageMask = nullptr;  // set by the label pass for its duration
    std::vector<TextEntry> texts;

private:
    struct Anchor {
        bool done = false;
        bool placeable = false;
        IntPoint point;
    };
    bool ResolveAreaAnchor(Anchor& anchor);
    bool ResolveEdgeAnchor(Anchor& anchor, const EdgeRecord& edge);
    bool IsCovered(const IntPoint& point) const;
    void AddText(const IntPoint& point, std::int32_t position, const InstBS& instruction, std::uint8_t priority,
                 bool copy);
    // Moves the symbols and the angled symbols into an item each (none for an empty list).
    void AddSymbolItems(const IntPoint& point, PoolVector<std::uint16_t>& symbols, PoolVector<std::uint32_t>& angles,
                        std::uint8_t priority);
    void AddAreaSymbols(const InstList& list, std::uint8_t priority);
    void PortrayArea(const InstList& list, std::uint8_t priority, std::int32_t position, bool& read);
    void PortrayLine(const InstList& list, std::int32_t classCode, const PresentationRule& rule,
                     std::int32_t position, bool& read);
    void PortrayEdge(const EdgeRecord& edge, std::int32_t& lastRead);
    void PortrayPoint(std::int32_t x, std::int32_t y, const DrawItemL& item, std::int32_t position, bool& read);
    void DrawTexts();
};

}  // namespace Tavrik
