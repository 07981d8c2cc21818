// The host window: painting, mouse forwarding, the timer and fitting the root to the window.
#include "ui/toolkit/host_window/host_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace Tavrik {

namespace {

// Asks for the keys held at this moment rather than those of the last event Qt delivered, so the
// host can call it outside an input event, too.
std::uint32_t QueryModifiers()
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    std::uint32_t bits = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        bits |= uiHost::kShift;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        bits |= uiHost::kControl;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        bits |= uiHost::kAlt;
    }
    return bits;
}

}  // namespace

HostWindow::HostWindow(QWidget* parent, HostWindowBehaviour behaviour)
    : QWidget(parent), behaviour_(behaviour), canvas_(std::make_unique<Canvas>()), host_(std::make_unique<uiHost>())
{
    // The host paints every pixel: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends moves only while a button is held, and the host would see no
    // hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    host_->keyboardModifiers = &QueryModifiers;
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

HostWindow::~HostWindow()
{
    // The timer stops before the host goes, since Tick uses the host without a test.
    timer_.stop();
    host_.reset();
    canvas_.reset();
}

// On a hidden window this only records the wish, and showEvent starts the timer. hideEvent leaves
// the wish in place, so the ticks resume at the next show.
void HostWindow::StartTimer()
{
    timerWanted_ = true;
    if (isVisible()) timer_.start(kTimerMs);
}

void HostWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (timerWanted_) timer_.start(kTimerMs);
}

void HostWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

// The order matters: the move outside comes first, so that a redraw it asks for is served in this
// same tick. OnTimer comes last, so a redraw it asks for waits for the next tick, 10 ms later.
void HostWindow::Tick()
{
    if (mouseInside_) {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        if (!rect().contains(cursor)) {
            // Cleared so that the move outside is sent once and not on every tick; the next mouse
            // move sets it again.
            mouseInside_ = false;
            host_->OnMouseMove(static_cast<float>(cursor.x()), static_cast<float>(cursor.y()));
        }
    }
    if (behaviour_.repaintEveryTick || host_->redraw != 0) {
        // Cleared before the repaint, which update() only schedules: a request made during
        // painting then survives until the next tick.
        host_->redraw = 0;
        update();
    }
    host_->OnTimer();
}

void HostWindow::paintEvent(QPaintEvent*)
{
    // The target is created at the first paint. If creating or binding it fails, this paint is
    // skipped before BeginDraw, so BeginDraw and EndDraw stay paired.
    if (canvas_->GetTargetKind() == Canvas::kNoTarget && !canvas_->CreateDCTarget()) {
        return;
    }
    if (!canvas_->BindDC(this, PixelRect{0, 0, width(), height()})) {
        return;
    }
    canvas_->BeginDraw();
    host_->UpdateHover(nullptr);
    host_->Paint(canvas_.get());
    canvas_->EndDraw();
}

void HostWindow::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Positions are relative to the window in the same units as width() and height(), which
    // FitRoot gives the root, so they reach the host unscaled. Buttons other than left and right
    // are not forwarded.
    const QPointF at = event->position();
    if (event->button() == Qt::LeftButton) {
        host_->OnLeftDown(static_cast<float>(at.x()), static_cast<float>(at.y()));
    } else if (event->button() == Qt::RightButton) {
        host_->OnRightDown(static_cast<float>(at.x()), static_cast<float>(at.y()));
    }
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (event->button() == Qt::LeftButton) {
        host_->OnLeftUp(static_cast<float>(at.x()), static_cast<float>(at.y()));
    } else if (event->button() == Qt::RightButton) {
        host_->OnRightUp(static_cast<float>(at.x()), static_cast<float>(at.y()));
    }
}

void HostWindow::mouseMoveEvent(QMouseEvent* event)
{
    mouseInside_ = true;
    const QPointF at = event->position();
    host_->OnMouseMove(static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void HostWindow::wheelEvent(QWheelEvent* event)
{
    const QPointF at = event->position();
    // Limited before the narrowing: a delta of 40000 would otherwise wrap to -25536 and scroll the
    // other way.
    const int delta = std::clamp(event->angleDelta().y(), int{std::numeric_limits<std::int16_t>::min()},
                                 int{std::numeric_limits<std::int16_t>::max()});
    host_->OnWheel(static_cast<float>(at.x()), static_cast<float>(at.y()), static_cast<std::int16_t>(delta));
}

void HostWindow::leaveEvent(QEvent*)
{
    // Shares the flag with Tick: whichever notices the departure first sends the move and clears
    // the flag, so the other stays quiet. The event carries no position, hence the query of the
    // cursor.
    if (mouseInside_) {
        mouseInside_ = false;
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        host_->OnMouseMove(static_cast<float>(cursor.x()), static_cast<float>(cursor.y()));
    }
}

void HostWindow::resizeEvent(QResizeEvent*)
{
    FitRoot();
}

void HostWindow::FitRoot()
{
    // The root always covers the whole window. With layoutOnResize off, the views keep their old
    // frames until the owner calls Layout on the host.
    host_->root.frame = RectF{0, 0, static_cast<float>(width()), static_cast<float>(height())};
    if (behaviour_.layoutOnResize) {
        host_->Layout();
    }
    update();
}

}  // namespace Tavrik
