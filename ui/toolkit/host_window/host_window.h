// A child window that shows a toolkit view tree: the one place where the toolkit meets Qt
// Widgets.
//
// It holds a canvas that paints into the window and a host that it feeds with the window's
// mouse input (press, release, move, wheel at 120 per notch, leave; Qt grabs the mouse between
// press and release) and with a 10 ms timer while it is shown. A timer tick that finds the cursor outside while
// the window believes it inside sends the host a move there, so the hover look ends within one
// tick. The dialog panes of the other subsystems are such windows, each building its own views.
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

// How the host windows differ: some repaint only when the host asks, others on every tick; some
// lay their views out again when resized, others leave that to their owner.
struct HostWindowBehaviour {
    bool repaintEveryTick = false;
    bool layoutOnResize = true;
};

class HostWindow : public QWidget {
public:
    explicit HostWindow(QWidget* parent = nullptr, HostWindowBehaviour behaviour = HostWindowBehaviour{});
    ~HostWindow() override;

    uiHost& Host() noexcept { return *host_; }
    Canvas& GetCanvas() noexcept { return *canvas_; }

    // Starts the 10 ms timer; the owner calls it once the window exists. The timer runs only
    // while the window is shown: a hidden pane (the coordinate editor's list until an object is
    // edited) would otherwise wake the program a hundred times a second for nothing.
    void StartTimer();
    // The timer's work: end a hover the cursor has left, repaint, tick the host.
    void Tick();

    static constexpr int kTimerMs = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FitRoot();

    HostWindowBehaviour behaviour_;
    // Declared in this order so that the host (and its views) goes before the canvas.
    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<uiHost> host_;
    QTimer timer_;
    bool timerWanted_ = false;
    bool mouseInside_ = false;
};

}  // namespace Tavrik
