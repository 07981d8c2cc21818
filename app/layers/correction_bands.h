// The correction layer's lines and areas of one frame, drawn in horizontal bands at once.
//
// The layer adds each line or area it would draw, in its order; `Draw` then draws them all. On a
// frame image that is neither transformed nor clipped, with enough paths to pay for it, the frame
// is cut into bands of rows, one per processor, each with about the same share of the paths'
// points, so that corrections gathered in one part of the view still keep every thread busy.
// Every band draws, with a canvas and a symbol renderer of its own set like the layer's, only the
// paths that reach its own rows, in the layer's order, over all the rows those paths can paint
// (its own and as many of its neighbours' as they reach), so that no path is cut where the band
// ends and each is stroked and filled as in one pass: the picture is the same byte for byte.
// Bands whose reaches share no row draw straight into the frame's rows. Each other band copies
// its reach into its share of one scratch image before any band draws, draws there, and copies
// its own rows back once the bands in the frame that reach them are done too (they paint into
// their neighbours' rows, which the neighbours then put back). The scratch holds at most two
// frames' rows (fewer bands draw a frame whose paths would need more), sized to what the frames
// need and kept between them. A few paths that reach over much of the frame are each drawn alone
// on the layer's canvas, between bands drawing the paths before and after them. Otherwise the
// paths are drawn in one pass on the layer's canvas.
//
// The object belongs to the layer and is used by one thread at a time (the render thread); the
// bands' threads touch only their own band, the frame's rows their band paints and the rows of
// the bands in copies they finish, and read the paths, the styles and the palette.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/layers/band_pool.h"
#include "core/int_geometry.h"
#include "presentation/inst_list.h"

namespace Tavrik {

class Canvas;
class Image;
class SymbolRenderer;

class CorrectionBands {
public:
    // As many bands as this process has processors.
    CorrectionBands();
    // `bands` bands (1 draws in one pass), banding from `fewestPaths` paths on.
    CorrectionBands(std::int32_t bands, std::size_t fewestPaths);
    ~CorrectionBands();
    CorrectionBands(const CorrectionBands&) = delete;
    CorrectionBands& operator=(const CorrectionBands&) = delete;

    // A line or a closed area ring of `count` screen points (copied), drawn with every instruction
    // of the style, which must outlive the next Draw or Clear.
    void Add(const IntPoint* points, std::int32_t count, const InstList& instructions, bool area);
    bool Empty() const noexcept { return paths_.empty(); }
    void Clear() noexcept;

    // Draws the added paths as `renderer`, bound to `canvas`, would draw them one after another,
    // then forgets them. `dropped` is asked after each path; once it says the frame is dropped,
    // drawing stops.
    void Draw(Canvas& canvas, SymbolRenderer& renderer, bool (*dropped)() noexcept);

    // The bytes of the scratch that the bands' copies share, kept between frames.
    std::size_t ScratchBytes() const noexcept;

    // Whether band drawing can stand in for drawing on `canvas`: an image target without a
    // transform or a clip.
    static bool AcceptsCanvas(const Canvas& canvas) noexcept;

private:
    struct Path {
        std::size_t first = 0;  // in points_
        std::int32_t count = 0;
        const InstList* instructions = nullptr;
        bool area = false;
    };
    struct Band;
    // The frame image's pixels while the bands draw.
    struct FrameRows {
        std::uint8_t* data = nullptr;
        std::size_t stride = 0;
        std::size_t bytes = 0;  // of a row's pixels
    };

    // The paths [begin, end) in one pass on the layer's canvas.
    void DrawInOnePass(Canvas& canvas, SymbolRenderer& renderer, std::size_t begin, std::size_t end,
                       bool (*dropped)() noexcept);
    // The paths [begin, end) in bands; false, drawing nothing, when no two bands can be had.
    bool DrawInBands(Canvas& canvas, SymbolRenderer& renderer, Image& image, const FrameRows& rows, std::size_t begin,
                     std::size_t end, bool (*dropped)() noexcept);
    // The rows each path can paint.
    void FindReaches(const Canvas& canvas, const SymbolRenderer& renderer, std::int32_t height);
    // Cuts the frame into `count` bands of about the same work of the paths [begin, end) (the
    // other bands own no row) and lists in every band those that can paint its rows, in order.
    void SortIntoBands(std::int32_t count, std::int32_t height, std::size_t begin, std::size_t end);
    // Chooses the bands that draw in the frame and points every band that draws at its rows
    // [first, last): those of `frame`, or its share of the scratch; false when the scratch would
    // exceed its bound or cannot be had. On the calling thread.
    bool PrepareRows(Image& frame);
    // Makes the scratch `rows` rows or more of `width` pixels, within a bound of that many.
    bool SizeScratch(std::int32_t width, std::int32_t rows);
    void ReleaseRows() noexcept;
    static void CopyIn(Band& band, const FrameRows& frame);
    // Only the band's own rows go back into the frame.
    static void CopyOut(Band& band, const FrameRows& frame);
    // Whether a band drawing in the frame paints into the own rows of a band drawing in a copy.
    static bool Overlaps(const Band& inFrame, const Band& copied) noexcept;
    // One of the drawings a band in a copy waits for has ended: the last one copies it out.
    static void Finish(Band& copied, const FrameRows& frame);
    void DrawBand(Band& band, float miterLimit, bool (*dropped)() noexcept);

    const std::size_t fewestPaths_;
    std::vector<IntPoint> points_;
    std::vector<Path> paths_;
    // Of FindReaches: the rows [low, high] each path can paint; of SortIntoBands: the work per row.
    std::vector<std::pair<std::int32_t, std::int32_t>> reaches_;
    std::vector<std::uint64_t> rowWeights_;
    std::vector<std::unique_ptr<Band>> bands_;
    // The copies of the bands that do not draw in the frame, one after another.
    std::unique_ptr<Image> scratch_;
    BandPool pool_;
};

}  // namespace Tavrik
