// Targets, drawing state, transform, clips, shapes and images of the canvas, over QPainter.
#include "ui/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "ui/canvas/qt_objects.h"

namespace Tavrik {

namespace {

// Takes the code kept in State, not the one passed to SetLineCap: the setter has already turned 1
// and 2 into 0 and 1. Values other than 0 and 1 come out round.
Qt::PenCapStyle ToQtCap(std::int32_t cap) noexcept
{
    return cap == 0 ? Qt::FlatCap : cap == 1 ? Qt::SquareCap : Qt::RoundCap;
}

// Same convention as ToQtCap: these are State's join codes, one lower than those SetLineJoin
// accepts.
Qt::PenJoinStyle ToQtJoin(std::int32_t join) noexcept
{
    return join == 0 ? Qt::MiterJoin : join == 1 ? Qt::BevelJoin : Qt::RoundJoin;
}

// The result is the axis-aligned box around the mapped rectangle, so under a rotation it is larger
// than the rectangle itself: a 10 by 10 square turned by 45 degrees gives a box about 14.1 on a
// side. Swapped edges are put in order first.
QRectF DeviceBoundsOf(const QTransform& transform, const RectF& rect)
{
    return transform.mapRect(QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom)).normalized());
}

}  // namespace

Canvas::Canvas() : device_(std::make_unique<Device>()) {}

// The painter has to be ended while its paint device still exists, so a bound image or window must
// outlive the canvas or be released before it goes.
Canvas::~Canvas()
{
    ReleaseTarget();
}

// --- Targets ---------------------------------------------------------------------------------

bool Canvas::BeginImage(Image& image)
{
    // Released before the check, so a refused image also leaves the canvas without a target and in
    // the initial state, not on its former one.
    ReleaseTarget();
    if (!image.HasBitmap()) {
        return false;
    }
    // Only a borrowed pointer to the pixels is kept here. The painter is begun on them later, by
    // BeginDraw or by the first call that draws.
    device_->paintDevice = &image.GetPixels()->image;
    device_->deviceRect = QRectF(0, 0, image.Width(), image.Height());
    targetKind_ = kImageTarget;
    targetImage_ = &image;
    return true;
}

// The kind is set but no paint device yet: HasTarget is already true, so transforms, clips and
// Save work, while EnsurePainting fails and nothing is drawn until BindDC supplies a device.
bool Canvas::CreateDCTarget()
{
    ReleaseTarget();
    targetKind_ = kDCTarget;
    return true;
}

// Unlike BeginImage and BeginWindow this does not release the target, so the state, the saved
// states, the clips and the cached pens and brushes carry over from one paint to the next.
bool Canvas::BindDC(QPaintDevice* device, const PixelRect& rect)
{
    if (targetKind_ != kDCTarget || device == nullptr) {
        return false;
    }
    // EnsurePainting accepts any active painter as it is, so one left running would go on drawing
    // into the previous device.
    if (device_->painter.isActive()) {
        device_->painter.end();
    }
    device_->paintDevice = device;
    // A refusal by an earlier device must not count against this one; with the flag still set
    // EnsurePainting would not even try.
    device_->painterFailed = false;
    device_->deviceRect = QRectF(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

bool Canvas::BeginWindow(QPaintDevice* window, std::int32_t width, std::int32_t height)
{
    // As in BeginImage, the old target is gone even when the arguments are then refused.
    ReleaseTarget();
    if (window == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    device_->paintDevice = window;
    device_->deviceRect = QRectF(0, 0, width, height);
    targetKind_ = kWindowTarget;
    return true;
}

// A failure to begin is not returned but stays in painterFailed, where EndDraw finds it. Drawing
// calls also begin the painter themselves through EnsurePainting.
void Canvas::BeginDraw()
{
    EnsurePainting();
}

// Ends the painter but keeps the state and the cached objects. Image and window targets also keep
// their paint device, so the next pass can begin without a new binding.
void Canvas::EndDraw()
{
    Device& device = *device_;
    if (device.painter.isActive()) {
        device.painter.end();
    }
    // painterFailed is set only when the painter refused to begin on the device. After the release
    // HasTarget is false, which tells the owner to bind again.
    if (device.painterFailed) {
        ReleaseTarget();
        return;
    }
    // A device context is valid for one paint only; the next paint binds it again.
    if (targetKind_ == kDCTarget) {
        device.paintDevice = nullptr;
    }
}

// Ending the painter comes first: the device is then still valid, and the ApplyClips and
// ApplyTransform calls inside ResetState find no active painter and do nothing. The binders rely
// on this call to start from a clean slate, so whatever belongs to one target has to be dropped
// here.
void Canvas::ReleaseTarget()
{
    Device& device = *device_;
    if (device.painter.isActive()) {
        device.painter.end();
    }
    states_.clear();
    ResetState();
    device.clips.clear();
    device.path = QPainterPath();
    device.pointFigures.clear();
    device.figureHasSegments = false;
    device.hasPath = false;
    DropPen();
    DropFillBrushes();
    DropTextFormats();
    device.paintDevice = nullptr;
    device.painterFailed = false;
    targetKind_ = kNoTarget;
    targetImage_ = nullptr;
}

// Starts painting on demand; the Use calls, Clear and the image draws go through it. One refused
// begin sets painterFailed, which stops further attempts until BindDC or ReleaseTarget clears it.
bool Canvas::EnsurePainting()
{
    Device& device = *device_;
    if (device.painter.isActive()) {
        return true;
    }
    if (device.paintDevice == nullptr || device.painterFailed) {
        return false;
    }
    if (!device.painter.begin(device.paintDevice)) {
        device.painterFailed = true;
        return false;
    }
    device.painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                  QPainter::TextAntialiasing);
    // A newly begun painter has default settings, so the record of what is set on it must start
    // afresh. Values kept from the last pass would make the Use calls skip a setPen or setBrush
    // that is needed.
    device.painterPen = Device::PainterPen::kUnknown;
    device.painterBrush = Device::PainterBrush::kNone;
    device.painterOpacity = 1.0;
    device.painterHasFont = false;
    device.painter.setBrush(Qt::NoBrush);
    // The transform and clips may have been changed while no painter was active, when
    // ApplyTransform and ApplyClips do nothing, so both are put on the new painter here.
    ApplyTransform();
    ApplyClips();
    return true;
}

// --- State -----------------------------------------------------------------------------------

void Canvas::Save()
{
    if (HasTarget()) {
        // The copy holds the clip depth, not the clip rectangles; those stay in the device's list,
        // and Restore cuts the list back to this depth. The fill image is shared, so a saved state
        // keeps it alive.
        states_.push_back(state_);
    }
}

// Pops one saved state and applies it group by group, dropping a cached object only when a value
// it was made from differs. A Restore without a matching Save does nothing.
void Canvas::Restore()
{
    if (!HasTarget() || states_.empty()) {
        return;
    }
    State saved = std::move(states_.back());
    states_.pop_back();
    // The width needs no DropPen, because UseStroke corrects the width of the cached pen before
    // each use.
    state_.strokeWidth = saved.strokeWidth;
    if (saved.lineCap != state_.lineCap || saved.lineJoin != state_.lineJoin ||
        saved.miterLimit != state_.miterLimit || saved.strokeColor != state_.strokeColor) {
        state_.lineCap = saved.lineCap;
        state_.lineJoin = saved.lineJoin;
        state_.miterLimit = saved.miterLimit;
        state_.strokeColor = saved.strokeColor;
        DropPen();
    }
    // The colour counts only when the saved state fills with a colour: with the same image and
    // matrix on both sides the bitmap brush is still right. The colour itself is copied after this
    // block in either case.
    if (saved.fillImage != state_.fillImage || !(saved.brushMatrix == state_.brushMatrix) ||
        (!saved.fillImage && saved.fillColor != state_.fillColor)) {
        state_.fillImage = std::move(saved.fillImage);
        state_.brushMatrix = saved.brushMatrix;
        state_.fillColor = saved.fillColor;
        DropFillBrushes();
    }
    state_.fillColor = saved.fillColor;
    Device& device = *device_;
    // Clips are added at the end of the list, so those pushed since the Save are the last ones.
    // With a depth of 1 saved and 3 now, two are popped. They are in device space, so restoring
    // the transform afterwards does not affect them.
    if (state_.clipDepth > saved.clipDepth) {
        while (state_.clipDepth > saved.clipDepth && !device.clips.empty()) {
            device.clips.pop_back();
            --state_.clipDepth;
        }
        ApplyClips();
    }
    if (!(saved.transform == state_.transform)) {
        state_.transform = saved.transform;
        ApplyTransform();
    }
    if (!SameFontFamily(saved.fontFamily, state_.fontFamily) || saved.fontSize != state_.fontSize ||
        saved.italic != state_.italic || saved.bold != state_.bold) {
        state_.fontFamily = std::move(saved.fontFamily);
        state_.fontSize = saved.fontSize;
        state_.italic = saved.italic;
        state_.bold = saved.bold;
        DropTextFormats();
    }
    if (saved.textColor != state_.textColor) {
        state_.textColor = saved.textColor;
        // The pen on the painter still has the old text colour; marking it unknown has it set
        // again before the next use.
        if (device.painterPen == Device::PainterPen::kText) {
            device.painterPen = Device::PainterPen::kUnknown;
        }
    }
    state_.hAlign = saved.hAlign;
    state_.vAlign = saved.vAlign;
    state_.ellipsis = saved.ellipsis;
}

// Puts the current state back to its initial values but leaves the stack of saved states alone;
// ReleaseTarget clears that separately.
void Canvas::ResetState()
{
    const bool hadFillImage = state_.fillImage != nullptr;
    const State initial;
    if (state_.lineCap != initial.lineCap || state_.lineJoin != initial.lineJoin ||
        state_.miterLimit != initial.miterLimit || state_.strokeColor != initial.strokeColor) {
        DropPen();
    }
    if (hadFillImage || state_.fillColor != initial.fillColor) {
        DropFillBrushes();
    }
    // These comparisons need the old state, so they are made before the assignment below, while
    // the calls that depend on them must wait until after it: ApplyTransform reads state_.
    const bool transformChanged = !(state_.transform == initial.transform);
    const bool clipsChanged = state_.clipDepth != 0;
    if (!SameFontFamily(state_.fontFamily, initial.fontFamily) || state_.fontSize != initial.fontSize ||
        state_.italic != initial.italic || state_.bold != initial.bold) {
        DropTextFormats();
    }
    state_ = initial;
    // The text colour was not compared above, so the pen on the painter is treated as stale
    // whatever it was.
    device_->painterPen = Device::PainterPen::kUnknown;
    if (clipsChanged) {
        device_->clips.clear();
        ApplyClips();
    }
    if (transformChanged) {
        ApplyTransform();
    }
}

// --- Stroke, fill and clip -------------------------------------------------------------------

void Canvas::DropPen() noexcept
{
    // The stroke brush holds the same colour as the pen, for strokes drawn as filled outlines, so
    // the two are dropped together.
    device_->pen.reset();
    device_->strokeBrush.reset();
    // Only a mark that refers to the dropped pen becomes stale. If the painter has no pen or the
    // text pen, that stays true and need not be set again.
    if (device_->painterPen == Device::PainterPen::kStroke) {
        device_->painterPen = Device::PainterPen::kUnknown;
    }
    if (device_->painterBrush == Device::PainterBrush::kStroke) {
        device_->painterBrush = Device::PainterBrush::kUnknown;
    }
}

void Canvas::DropFillBrushes() noexcept
{
    device_->fillBrush.reset();
    device_->bitmapBrush.reset();
    // Marked unknown whatever brush is on the painter; at worst this costs one repeated setBrush.
    device_->painterBrush = Device::PainterBrush::kUnknown;
}

void Canvas::SetLineCap(std::int32_t code)
{
    // Callers' codes are one higher than the stored ones: 1 becomes 0 (flat), 2 becomes 1
    // (square), and the rest, 0 included, become 2 (round).
    const std::int32_t cap = code == 1 ? 0 : code == 2 ? 1 : 2;
    if (cap != state_.lineCap) {
        state_.lineCap = cap;
        DropPen();
    }
}

void Canvas::SetLineJoin(std::int32_t code)
{
    // Shifted as in SetLineCap: 1 becomes 0 (miter), 2 becomes 1 (bevel), the rest become 2
    // (round).
    const std::int32_t join = code == 1 ? 0 : code == 2 ? 1 : 2;
    if (join != state_.lineJoin) {
        state_.lineJoin = join;
        DropPen();
    }
}

// Stored in the canvas's own terms; PrepareStroke halves it for the painter, so the initial 10
// reaches the pen as 5.
void Canvas::SetMiterLimit(float limit)
{
    if (limit != state_.miterLimit) {
        state_.miterLimit = limit;
        DropPen();
    }
}

void Canvas::SetStrokeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const Rgba color{r, g, b, a};
    if (color != state_.strokeColor) {
        state_.strokeColor = color;
        DropPen();
    }
}

void Canvas::SetFillColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const Rgba color{r, g, b, a};
    if (color != state_.fillColor) {
        state_.fillColor = color;
        device_->fillBrush.reset();
        device_->painterBrush = Device::PainterBrush::kUnknown;
    }
    // Needed even when the colour is unchanged: PrepareFill accepts an existing bitmap brush as it
    // is, so the fill would otherwise go on using the image.
    if (state_.fillImage != nullptr || device_->bitmapBrush) {
        device_->bitmapBrush.reset();
        device_->painterBrush = Device::PainterBrush::kUnknown;
    }
    state_.fillImage.reset();
    state_.brushMatrix = Matrix::Identity();
}

void Canvas::SetFillImage(std::shared_ptr<const Image> image, const Matrix& brushMatrix)
{
    if (image == nullptr || !image->HasBitmap()) {
        return;
    }
    // At most one of the two fill brushes exists at a time. This comes before the test for the
    // same image because PrepareFill makes a colour brush when the set image has no bitmap;
    // setting that image again once it has one must replace that brush.
    if (device_->fillBrush) {
        device_->fillBrush.reset();
        device_->painterBrush = Device::PainterBrush::kUnknown;
    }
    // Images are compared by pointer, so setting the same one again with the same matrix keeps the
    // brush already made.
    if (image == state_.fillImage && brushMatrix == state_.brushMatrix) {
        return;
    }
    device_->bitmapBrush.reset();
    device_->painterBrush = Device::PainterBrush::kUnknown;
    state_.fillImage = std::move(image);
    state_.brushMatrix = brushMatrix;
}

void Canvas::PushClip(const RectF& rect)
{
    if (!HasTarget()) {
        return;
    }
    // The box is fixed in device space with the transform of this moment, so later Scale,
    // Translate or Rotate calls do not move it. The depth is raised with it so that Restore knows
    // how many to remove.
    device_->clips.push_back(DeviceBoundsOf(ToQTransform(state_.transform), rect));
    ++state_.clipDepth;
    ApplyClips();
}

// Rebuilds the painter's clip from the whole list, since a clip can only be widened again after a
// pop by starting over. Without an active painter it does nothing; EnsurePainting calls it once
// there is one.
void Canvas::ApplyClips()
{
    QPainter& painter = device_->painter;
    if (!painter.isActive()) {
        return;
    }
    if (device_->clips.empty()) {
        painter.setClipping(false);
        return;
    }
    // Starting from the first rectangle, the loop meets it again, which changes nothing. Clips
    // spanning 0 to 100 and 50 to 150 leave 50 to 100.
    QRectF area = device_->clips.front();
    for (const QRectF& clip : device_->clips) {
        area = area.intersected(clip);
    }
    // Clip rectangles are kept in device space, so set them under the identity transform.
    const QTransform transform = painter.worldTransform();
    painter.resetTransform();
    painter.setClipRect(area, Qt::ReplaceClip);
    painter.setWorldTransform(transform);
}

// --- Transform ---------------------------------------------------------------------------------

void Canvas::ApplyTransform()
{
    if (device_->painter.isActive()) {
        device_->painter.setWorldTransform(ToQTransform(state_.transform));
    }
}

void Canvas::Scale(float sx, float sy)
{
    Concat(Matrix::Scaling(sx, sy));
}

void Canvas::Translate(float tx, float ty)
{
    Concat(Matrix::Translation(tx, ty));
}

void Canvas::Rotate(float degrees)
{
    Concat(Matrix::Rotation(degrees));
}

void Canvas::Concat(const Matrix& matrix)
{
    if (!HasTarget()) {
        return;
    }
    // The order decides the result: after Translate(10, 0) and Scale(2, 2), x = 3 is first doubled
    // to 6 and then moved to 16. In the other order it would be 26.
    state_.transform = state_.transform * matrix;
    ApplyTransform();
}

// --- Drawing -----------------------------------------------------------------------------------

bool Canvas::PrepareStroke()
{
    if (!HasTarget()) {
        return false;
    }
    Device& device = *device_;
    // The cached pen stays until DropPen, so a setter that changes its colour, cap, join or miter
    // limit has to call that.
    if (!device.pen) {
        QPen pen(ToQColor(state_.strokeColor));
        pen.setCapStyle(ToQtCap(state_.lineCap));
        pen.setJoinStyle(ToQtJoin(state_.lineJoin));
        // Our limit is the miter length over half the stroke width; the painter's is over the
        // whole width.
        pen.setMiterLimit(state_.miterLimit / 2);
        // A width that cannot be drawn is replaced by 1 only to give the pen a usable value;
        // UseStroke refuses such a width before it draws.
        pen.setWidthF(IsDrawableWidth(state_.strokeWidth) ? state_.strokeWidth : 1.0);
        device.pen = pen;
    }
    return true;
}

bool Canvas::PrepareFill()
{
    if (!HasTarget()) {
        return false;
    }
    Device& device = *device_;
    // Either brush will do, because the setters drop the one that no longer fits the state.
    if (device.fillBrush || device.bitmapBrush) {
        return true;
    }
    // An image that has lost its bitmap since it was set falls back to the fill colour.
    if (state_.fillImage != nullptr && state_.fillImage->HasBitmap()) {
        QBrush brush(state_.fillImage->GetPixels()->image);
        brush.setTransform(ToQTransform(state_.brushMatrix));
        device.bitmapBrush = brush;
    } else {
        device.fillBrush = QBrush(ToQColor(state_.fillColor));
    }
    return true;
}

bool Canvas::UseStroke()
{
    // The width is tested first, so a stroke that would draw nothing neither makes a pen nor
    // begins the painter.
    if (!IsDrawableWidth(state_.strokeWidth) || !PrepareStroke() || !EnsurePainting()) {
        return false;
    }
    Device& device = *device_;
    // A change of width alone alters the cached pen in place. The painter has its own copy, so its
    // mark is cleared and the pen is set again below.
    if (device.pen->widthF() != state_.strokeWidth) {
        device.pen->setWidthF(state_.strokeWidth);
        device.painterPen = Device::PainterPen::kUnknown;
    }
    if (device.painterPen != Device::PainterPen::kStroke) {
        device.painter.setPen(*device.pen);
        device.painterPen = Device::PainterPen::kStroke;
    }
    return true;
}

bool Canvas::UseFill()
{
    if (!PrepareFill() || !EnsurePainting()) {
        return false;
    }
    Device& device = *device_;
    // The mark spares a setBrush for each shape in a run with the same fill. It holds only if
    // whoever changes the painter's brush also updates painterBrush.
    if (device.painterBrush != Device::PainterBrush::kFill) {
        device.painter.setBrush(device.fillBrush ? *device.fillBrush : *device.bitmapBrush);
        device.painterBrush = Device::PainterBrush::kFill;
    }
    return true;
}

bool Canvas::UseStrokeAsFill()
{
    if (!IsDrawableWidth(state_.strokeWidth) || !EnsurePainting()) {
        return false;
    }
    Device& device = *device_;
    // The stroke brush has its own mark, so a following UseFill sees that its brush is not on the
    // painter and puts it back.
    if (device.painterBrush != Device::PainterBrush::kStroke) {
        if (!device.strokeBrush) {
            device.strokeBrush = QBrush(ToQColor(state_.strokeColor));
        }
        device.painter.setBrush(*device.strokeBrush);
        device.painterBrush = Device::PainterBrush::kStroke;
    }
    UseNoPen();
    return true;
}

void Canvas::UseNoPen()
{
    // Shapes drawn with a pen set get an outline, so a pure fill has to remove it explicitly.
    if (device_->painterPen != Device::PainterPen::kNone) {
        device_->painter.setPen(Qt::NoPen);
        device_->painterPen = Device::PainterPen::kNone;
    }
}

void Canvas::UseNoBrush()
{
    if (device_->painterBrush != Device::PainterBrush::kNone) {
        device_->painter.setBrush(Qt::NoBrush);
        device_->painterBrush = Device::PainterBrush::kNone;
    }
}

// Sets both pen and brush for the mode, switching off the one not wanted; QPainter would otherwise
// use what the previous shape left behind. kDiscard and unknown modes give false.
bool Canvas::UseMode(std::int32_t mode)
{
    if (mode == kFill) {
        if (!UseFill()) {
            return false;
        }
        UseNoPen();
        return true;
    }
    if (mode == kStroke) {
        if (!UseStroke()) {
            return false;
        }
        UseNoBrush();
        return true;
    }
    if (mode == kFillAndStroke) {
        // Both are tried before deciding, so a stroke width of 0 still lets the fill through: the
        // shape is then drawn without a pen.
        const bool fill = UseFill();
        const bool stroke = UseStroke();
        if (!fill && !stroke) {
            return false;
        }
        if (!fill) {
            UseNoBrush();
        }
        if (!stroke) {
            UseNoPen();
        }
        return true;
    }
    return false;
}

void Canvas::Clear(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    if (!EnsurePainting()) {
        return;
    }
    Device& device = *device_;
    QPainter& painter = device.painter;
    // The target's rectangle and the clips are all in device space, so their intersection is
    // filled under the identity transform and the former transform is put back afterwards.
    QRectF area = device.deviceRect;
    for (const QRectF& clip : device.clips) {
        area = area.intersected(clip);
    }
    const QTransform transform = painter.worldTransform();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, QColor(r, g, b, a));
    // The other drawing calls do not set a composition mode and count on this one being in force.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setWorldTransform(transform);
}

void Canvas::DrawLine(float x1, float y1, float x2, float y2)
{
    if (!UseStroke()) {
        return;
    }
    // A line without length has no direction, so the point and the pen go to DrawDegenerateCaps
    // instead of drawLine.
    if (x1 == x2 && y1 == y2) {
        DrawDegenerateCaps(device_->painter, {QPointF(x1, y1)}, *device_->pen);
        return;
    }
    device_->painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Canvas::DrawRect(float left, float top, float right, float bottom, std::int32_t mode)
{
    if (UseMode(mode)) {
        device_->painter.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
}

void Canvas::StrokeEllipse(float left, float top, float right, float bottom)
{
    if (UseMode(kStroke)) {
        device_->painter.drawEllipse(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
}

void Canvas::DrawRoundRect(const RectF& rect, float rx, float ry, std::int32_t mode)
{
    // AbsoluteSize below takes the radii in the rectangle's own units, not as percentages of its
    // half width and height.
    if (UseMode(mode)) {
        device_->painter.drawRoundedRect(QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom)), rx,
                                         ry, Qt::AbsoluteSize);
    }
}

void Canvas::DrawPolyline(const PointF* points, std::size_t count)
{
    // The arguments are checked first, so a call with too few points does not touch the pen or
    // brush.
    if (points == nullptr || count < 2 || !UseMode(kStroke)) {
        return;
    }
    static_assert(sizeof(PointF) == 2 * sizeof(float));
    QPainter& painter = device_->painter;
    // Round caps and joins make the segments' union the polyline's outline; an opaque colour
    // makes their overlaps invisible. Wide antialiased polylines stroke several times slower
    // than the same segments drawn one by one.
    constexpr float kSegmentWidth = 1.5f;
    // Each condition guards the look: 2 is the round code for both cap and join, and with an alpha
    // below 255 the overlaps at the joints would show darker. Other lines take the joined polyline
    // below.
    if (state_.strokeWidth > kSegmentWidth && state_.lineCap == 2 && state_.lineJoin == 2 &&
        state_.strokeColor.a == 255) {
        // The scratch vectors live in the device, so their memory is reused from one polyline to
        // the next.
        std::vector<QLineF>& segments = device_->scratchLines;
        segments.clear();
        // Neighbouring points are paired, so 4 points give 3 segments and the last is not joined
        // to the first.
        for (std::size_t i = 1; i < count; ++i) {
            segments.emplace_back(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        }
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
        return;
    }
    std::vector<QPointF>& polyline = device_->scratchPoints;
    polyline.clear();
    for (std::size_t i = 0; i < count; ++i) {
        polyline.emplace_back(points[i].x, points[i].y);
    }
    painter.drawPolyline(polyline.data(), static_cast<int>(polyline.size()));
}

// Resolves the source and then the destination, tries the plain copy, and falls back to the
// painter. The order matters, because the destination may take its size from the clamped source.
void Canvas::DrawImage(const Image& image, const RectF& dest, const RectF& source, float opacity)
{
    if (!image.HasBitmap() || !EnsurePainting()) {
        return;
    }
    const float width = static_cast<float>(image.Width());
    const float height = static_cast<float>(image.Height());
    RectF src = source;
    // Only the source is clamped. A destination given with a size keeps it, so the part of the
    // source that remains is scaled to fill it.
    src.left = std::max(src.left, 0.0f);
    src.top = std::max(src.top, 0.0f);
    // Written as negated comparisons so that a NaN edge is rejected too.
    if (!(src.left < width) || !(src.top < height)) {
        return;
    }
    // A right edge at or before the left one means up to the image's edge: for an image 100 wide,
    // 20 to 20 becomes 20 to 100. An all-zero source therefore selects the whole image, which
    // DrawImageAt uses.
    if (!(src.right > src.left) || src.right > width) {
        src.right = width;
    }
    if (!(src.bottom > src.top) || src.bottom > height) {
        src.bottom = height;
    }
    RectF dst = dest;
    // Width and height are decided separately: a destination 50 wide and 0 high stays 50 wide and
    // takes its height from the source.
    if (!(dst.right > dst.left)) {
        dst.right = dst.left + src.Width();
    }
    if (!(dst.bottom > dst.top)) {
        dst.bottom = dst.top + src.Height();
    }
    if (CopyOpaqueImage(image, dst, src, opacity)) {
        return;
    }
    Device& device = *device_;
    if (device.painterOpacity != opacity) {
        device.painter.setOpacity(opacity);
        device.painterOpacity = opacity;
    }
    const QImage& pixels = image.GetPixels()->image;
    // A whole image at its own size can be drawn by position alone; everything else needs the
    // mapping between two rectangles below.
    if (src.left == 0 && src.top == 0 && src.right == width && src.bottom == height && dst.Width() == width &&
        dst.Height() == height) {
        device.painter.drawImage(QPointF(dst.left, dst.top), pixels);
        return;
    }
    device.painter.drawImage(QRectF(QPointF(dst.left, dst.top), QPointF(dst.right, dst.bottom)), pixels,
                             QRectF(QPointF(src.left, src.top), QPointF(src.right, src.bottom)));
}

void Canvas::DrawImageAt(const Image& image, float x, float y, float opacity)
{
    // Both rectangles are empty on purpose: DrawImage widens the source to the whole image and
    // gives the destination its size. An image of 64 by 32 at (10, 20) lands in 10, 20 to 74, 52.
    DrawImage(image, RectF{x, y, x, y}, RectF{}, opacity);
}

void Canvas::DrawImagePart(const Image& part, std::int32_t firstColumn, std::int32_t firstRow, const RectF& dest,
                           const RectF& source, float opacity)
{
    // An empty source is refused here, not widened as in DrawImage, because its width and height
    // are divisors in the scale below.
    if (!part.HasBitmap() || !EnsurePainting() || !(source.right > source.left) || !(source.bottom > source.top)) {
        return;
    }
    Device& device = *device_;
    if (device.painterOpacity != opacity) {
        device.painter.setOpacity(opacity);
        device.painterOpacity = opacity;
    }
    // The placement the painter makes of a whole draw from its two rectangles, in the same
    // order and precision, moved to the part's first pixel: its samples then fall where the whole
    // draw's do.
    const QTransform before = device.painter.worldTransform();
    QTransform placed = before;
    placed.translate(dest.left, dest.top);
    // The edges are widened to double before subtracting, so the scale does not pick up float
    // rounding.
    placed.scale((double(dest.right) - double(dest.left)) / (double(source.right) - double(source.left)),
                 (double(dest.bottom) - double(dest.top)) / (double(source.bottom) - double(source.top)));
    // The last step added acts on the coordinates first. With a source from 0 to 1000 drawn into
    // 100 to 600 the scale is 0.5, and a part starting at column 200 has its left edge at 100 +
    // 0.5 × 200 = 200.
    placed.translate(double(firstColumn) - double(source.left), double(firstRow) - double(source.top));
    device.painter.setWorldTransform(placed);
    device.painter.drawImage(QPointF(0, 0), part.GetPixels()->image);
    // state_.transform was not changed, so nothing else would undo the placement before the next
    // shape. The clip is unaffected, as it was set in device space.
    device.painter.setWorldTransform(before);
}

}  // namespace Tavrik
