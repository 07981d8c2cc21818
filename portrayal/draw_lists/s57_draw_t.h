// Tavrik::S57DrawT: the draw list of the tile pass. It draws the geometry of one cell into one
// render tile: area fills and patterns, lines and area boundaries (edge by edge, each once),
// point symbols with light sectors and directions, and the soundings. Texts, symbols centred in
// areas and symbols along edges belong to the label pass, which draws once over the whole view.
//
// Per cell: Collect, then Draw (unless the frame is being abandoned), then Reset. One list per
// thread that draws tiles; it draws with DrawingRenderer() bound to the tile's canvas.
#pragma once

#include <cstdint>

#include "portrayal/draw_lists/s57_draw.h"
#include "store/oec_file.h"

namespace Tavrik {

struct ExtentBox;

class S57DrawT final : public S57Draw {
public:
    static S57DrawT& Instance();

    void Collect(OECFile& cellToDraw);
    void Draw();

    // Edges of line features (area flag 0, as the depth-contour procedure records them) only
    // when their list draws a line; everything else as the base records it.
    bool AddItem(std::int32_t runOffset, std::int32_t runLength, std::uint8_t areaFlag, std::uint8_t reversed,
                 std::uint8_t priority, const InstList* instructions, std::int32_t recordOffset) override;
    bool AddFeatureEdges(std::uint8_t primitive, std::uint8_t areaFlag, std::uint8_t priority,
                         const InstList* instructions, std::int32_t recordOffset) override;

    // Whether a rule of that primitive draws anything in the tile pass.
    static bool HasGraphicContent(std::uint8_t primitive, const InstList& list);

private:
    void SetQueryBox(std::uint8_t primitive, const InstList& list);
    void PortrayArea(const InstList& list, std::uint8_t priority, std::int32_t position, bool& read);
    void PortrayLine(const InstList& list, std::int32_t classCode, const PresentationRule& rule,
                     std::int32_t position, bool& read);
    void DrawEdge(const EdgeRecord& edge);
    void PortrayPoint(std::int32_t x, std::int32_t y, const DrawItemL& item, std::int32_t position, bool& read);
    void DrawAreaInstruction(const InstBS& instruction, bool& ringsRead, const GeometryI*& rings);
    void DrawPointLayer(const DrawItemL& item);
    void DrawSoundings(const DrawItemL& item);
    void DrawPointInstructions(std::int32_t x, std::int32_t y, const InstList& list, std::int32_t classCode);
};

}  // namespace Tavrik
