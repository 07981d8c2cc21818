// The one 2D drawing surface of the program.
//
// A canvas draws into one target at a time: an `Image` (frames, symbol images, scratch
// measuring), a paint device bound for one paint (a host window's device context) or a
// window. It keeps a drawing state in the manner of a vector-graphics context (stroke, fill,
// font, text alignment, transform, clip depth) with a save/restore stack, and makes the pens,
// brushes, text layouts and device bitmaps it needs lazily, keeping each until the part of the
// state it depends on changes. Colours are bytes R, G, B, A; coordinates are float pixels at 96
// dpi in the user space of the current transform. Nothing reports an error except the target
// binders: drawing without a target, or when what it needs cannot be made, draws nothing.
//
// Behaviour that callers rely on and that the rasteriser beneath does not give by itself:
// - point text (`DrawText`) is placed by the top-left of its layout box, not its baseline;
// - box text is not clipped to its box;
// - the miter limit is the ratio of the miter length to half the stroke width;
// - a stroke width of 0 or less (or not finite) strokes nothing;
// - `ArcTo` takes the end-point form (end, radii, large-arc, direction): radii too small for
//   the chord are scaled up to just reach it; an arc that ends where it starts draws nothing;
// - font sizes are fractional pixels; the empty family and "Consolas" use Inconsolata, with
//   WenQuanYi Micro Hei for the characters it lacks (Chinese).
//
// A canvas and its target belong to one thread; the canvas must not move to another thread
// while it has a target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas/canvas_types.h"
#include "ui/canvas/matrix.h"

class QPaintDevice;  // a window's paint device; only window-side code names it

namespace Tavrik {

class Image;

class Canvas {
public:
    enum TargetKind : std::int32_t { kNoTarget = 0, kImageTarget = 1, kDCTarget = 2, kWindowTarget = 3 };
    // kDiscard drops the path of DrawPath without drawing it.
    enum DrawMode : std::int32_t { kDiscard = -1, kFill = 0, kStroke = 1, kFillAndStroke = 2 };

    // What `Save` copies and `Restore` re-applies; the initial values are those `ResetState` sets.
    struct State {
        float strokeWidth = 1.0f;
        std::int32_t lineCap = 2;   // 0 flat, 1 square, 2 round
        std::int32_t lineJoin = 2;  // 0 miter, 1 bevel, 2 round
        float miterLimit = 10.0f;
        Rgba strokeColor{0, 0, 0, 255};
        Rgba fillColor{128, 128, 128, 255};
        std::shared_ptr<const Image> fillImage;  // fills with this bitmap instead of fillColor
        Matrix brushMatrix;
        std::int32_t clipDepth = 0;
        Matrix transform;
        std::u16string fontFamily;  // empty stands for "Consolas"
        float fontSize = 12.0f;     // pixels
        std::uint8_t italic = 0;
        std::uint8_t bold = 0;
        Rgba textColor{0, 0, 0, 255};
        std::int32_t hAlign = 3;  // box text: 1 centre, 2 right, other left
        std::int32_t vAlign = 3;  // box text: 2 middle, 1 bottom, other top
        std::uint8_t ellipsis = 0;
    };

    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // --- Targets ---------------------------------------------------------------------------
    // Releases the current target, then draws into `image` until the next binding or
    // ReleaseTarget; false for an image without a bitmap. The image must keep its bitmap (no
    // Create of another size, no Reset, no destruction) while it is bound.
    bool BeginImage(Image& image);
    // Releases the current target and prepares for painting into a device bound per paint.
    bool CreateDCTarget();
    // Only after CreateDCTarget: paint into `device` (a widget being painted), its client
    // rectangle `rect` in device pixels.
    bool BindDC(QPaintDevice* device, const PixelRect& rect);
    // Releases the current target and paints into a window's paint device of the given size.
    bool BeginWindow(QPaintDevice* window, std::int32_t width, std::int32_t height);
    // Begins a drawing pass on the bound target; the owner calls it after binding.
    void BeginDraw();
    // Ends the pass. A target that could not be drawn on is released (the canvas is back to no
    // target and the initial state), so the next paint binds a new one.
    void EndDraw();
    // Drops every saved state, resets the state and releases the target.
    void ReleaseTarget();

    std::int32_t GetTargetKind() const noexcept { return targetKind_; }
    Image* GetTargetImage() const noexcept { return targetImage_; }
    bool HasTarget() const noexcept { return targetKind_ != kNoTarget; }

    // --- State -----------------------------------------------------------------------------
    void Save();
    void Restore();
    void ResetState();
    const State& GetState() const noexcept { return state_; }
    std::size_t SavedStates() const noexcept { return states_.size(); }

    // --- Stroke, fill and clip -------------------------------------------------------------
    void SetStrokeWidth(float width) noexcept { state_.strokeWidth = width; }
    // 1 flat, 2 square, any other value round.
    void SetLineCap(std::int32_t code);
    // 1 miter, 2 bevel, any other value round.
    void SetLineJoin(std::int32_t code);
    void SetMiterLimit(float limit);
    void SetStrokeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // Also ends a bitmap fill.
    void SetFillColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // Fills with `image` repeated in both directions, mapped through `brushMatrix` (in user
    // space). Nothing happens for a null image or one without a bitmap.
    void SetFillImage(std::shared_ptr<const Image> image, const Matrix& brushMatrix);
    // Intersects the clip with the axis-aligned box of `rect` (in user space) until Restore.
    void PushClip(const RectF& rect);

    // --- Transform (nothing without a target) ---------------------------------------------
    void Scale(float sx, float sy);
    void Translate(float tx, float ty);
    // Clockwise on the screen for positive angles.
    void Rotate(float degrees);
    // transform = transform × matrix: `matrix` acts on coordinates first.
    void Concat(const Matrix& matrix);

    // --- Drawing -----------------------------------------------------------------------------
    // Make the pen and the fill brush from the state; false without a target.
    bool PrepareStroke();
    bool PrepareFill();

    // Sets every pixel inside the current clip to the colour (not blended, not transformed).
    void Clear(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    void DrawLine(float x1, float y1, float x2, float y2);
    // Mode 0 fills, 1 strokes, 2 fills then strokes; other values draw nothing.
    void DrawRect(float left, float top, float right, float bottom, std::int32_t mode);
    void StrokeEllipse(float left, float top, float right, float bottom);
    // Mode 0 fills, 1 strokes, 2 fills then strokes.
    void DrawRoundRect(const RectF& rect, float rx, float ry, std::int32_t mode);
    // Strokes an open polyline of `count` points. Opaque round-capped, round-joined lines wider
    // than a pixel are drawn as separate segments, which look the same and draw much faster.
    void DrawPolyline(const PointF* points, std::size_t count);

    // Path building: figures in user space, drawn and discarded by DrawPath.
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void QuadTo(float x1, float y1, float x2, float y2);
    // Elliptic arc from the current point to (x, y) with radii (rx, ry), clockwise on the
    // screen unless `counterClockwise`, the longer of the two possible arcs when `largeArc`.
    void ArcTo(float x, float y, float rx, float ry, bool largeArc, bool counterClockwise);
    void ClosePath();
    // Mode 0 fills (open figures as if closed, even-odd rule), 1 strokes, 2 both; the path is
    // discarded in every case.
    void DrawPath(std::int32_t mode);
    // Fills the path and borders it with the stroke width and colour, the border drawn as its
    // straight segments with square caps: in an opaque colour their overlaps do not show, and the
    // painter draws them several times faster than a joined stroke. A translucent colour, or a
    // path with curves, is drawn as DrawPath in mode 2. The path is discarded.
    void FillPathWithBorder();
    bool HasPath() const noexcept;

    // Draws the source rectangle of `image` (clamped to the image) into `dest`; an empty
    // destination takes the source's size. Linear interpolation when scaled. An image known to
    // be opaque (Image::IsOpaque), drawn unscaled at whole pixels into an image, is copied.
    void DrawImage(const Image& image, const RectF& dest, const RectF& source, float opacity);
    // The whole image at its own size with its top-left corner at (x, y).
    void DrawImageAt(const Image& image, float x, float y, float opacity);
    // Draws `part`, which holds the pixels of a larger image from column `firstColumn` and row
    // `firstRow` on, as DrawImage would draw that image's `source` into `dest`: each pixel the
    // part covers whole takes the samples the whole draw takes there, so that an image too large
    // to keep is drawn scaled from parts made one after another. The pixels at a part's edges,
    // which it covers only in part or whose samples reach beyond it, are not those of the whole
    // draw: the caller keeps them out with the clip.
    void DrawImagePart(const Image& part, std::int32_t firstColumn, std::int32_t firstRow, const RectF& dest,
                       const RectF& source, float opacity);

    // --- Text (UTF-16) ------------------------------------------------------------------------
    void SetFont(std::u16string_view family, float size, bool italic, bool bold);
    static bool SameFontFamily(std::u16string_view a, std::u16string_view b) noexcept;
    void SetTextColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    void SetTextAlign(std::int32_t code);
    void SetTextVAlign(std::int32_t code);
    void SetTextEllipsis(bool ellipsis);
    // One line, not wrapped, its layout box's top-left at (x, y).
    void DrawText(float x, float y, std::u16string_view text);
    // Laid out in the box with the box alignment, wrapped at words, or cut with an ellipsis on
    // one line when the ellipsis is set. Not clipped to the box.
    void DrawTextInRect(float x, float y, float width, float height, std::u16string_view text);
    // One line placed in `rect` by its measured box: horizontal code 1 centres it, 2 puts it
    // against the right edge, any other flush left; vertical code 2 centres it, 1 puts it on the
    // bottom, any other at the top. Text wider or taller than the rectangle overhangs it.
    void DrawTextAligned(std::u16string_view text, const RectF& rect, std::int32_t hCode, std::int32_t vCode);
    // The box DrawText would fill at (x, y); all 0 when text cannot be laid out (no target).
    RectF MeasureText(float x, float y, std::u16string_view text);
    // (x, y + top, x + layout width, y + top + height) of the text laid out in the box; all 0
    // on failure.
    RectF MeasureTextInRect(float x, float y, float width, float height, std::u16string_view text);

    struct Device;  // the painter and cached drawing objects; opaque outside the canvas

private:
    // The painter, begun on the target if it is not yet; false without a target or when the
    // target refuses painting.
    bool EnsurePainting();
    // Put the stroke pen, no pen, the fill brush or no brush on the painter; the Use calls
    // false when there is nothing to draw with.
    bool UseStroke();
    bool UseFill();
    // Fills the path with the painter as it is set: a single figure of straight lines as a
    // polygon, which spares the painter converting the path, anything else as the path.
    void FillCurrentPath();
    // The painter set to fill with the stroke colour and no pen, for a stroke drawn as its outline.
    bool UseStrokeAsFill();
    // Strokes the path as its outline, filled, where the stroke has flat or round caps and round or
    // bevel joins and is wider than a pixel; false, drawing nothing, where the painter must stroke it.
    bool StrokeAsOutline();
    void UseNoPen();
    void UseNoBrush();
    // The opaque-image copy of DrawImage (source and destination resolved); false, drawing
    // nothing, when the image, the target or the state need the painter.
    bool CopyOpaqueImage(const Image& image, const RectF& dest, const RectF& source, float opacity);
    // Fill, stroke or both by `mode` with what is set; false when nothing would be drawn.
    bool UseMode(std::int32_t mode);
    void DropPen() noexcept;
    void DropFillBrushes() noexcept;
    void DropTextFormats() noexcept;
    void ApplyTransform();
    void ApplyClips();

    State state_;
    std::vector<State> states_;
    std::int32_t targetKind_ = kNoTarget;
    Image* targetImage_ = nullptr;
    std::unique_ptr<Device> device_;
};

}  // namespace Tavrik
