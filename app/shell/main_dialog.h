// The program's only top-level window: a resizable dialog whose whole client area is the chart
// window. It pumps the engine every 10 ms (every 100 ms while the chart window idles and no
// background work is pending), asks the workspace for the overlay stores, releases
// the single-instance lock when it closes, and shows the About box on F1 (the desktop's window
// menu cannot take an entry of ours). Neither Esc nor Enter closes it: only the close box does.
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

#include "app/chart_window/chart_view.h"

namespace Tavrik {

class CVostrafelDlg : public QDialog {
public:
    // `onClosed` runs when the window closes, before the engine stops (the application releases
    // its single-instance lock there).
    explicit CVostrafelDlg(std::function<void()> onClosed = {});
    ~CVostrafelDlg() override;

    // Completes the window before it is shown: the chart window's panel and timer, the window
    // icon and title, maximised.
    void OnInitDialog();
    // The 10 ms tick: the engine pump and the overlay-store downloads.
    void OnTimer();
    // The About box, with the chart window's timer idle while it is open.
    void ShowAbout();

    CChartView& ChartView() noexcept { return *chartView_; }
    // The pump's tick: the full pace while background work is pending, else the chart window's.
    int PumpInterval() const noexcept { return timer_.interval(); }

    static constexpr int kTimerMs = 10;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    // Sets the pump's pace. While background work is pending it is the full 10 ms, whatever the
    // chart window does: a chained transfer takes one step a tick, and at the idle tick a
    // drawing's 1,107 blocks came down in 113 s instead of 13 s. Otherwise it is the chart
    // window's pace, which slows while the window is idle, taken from the moment it changes:
    // waiting for its own slow tick, a pan begun after a rest had the tiles it downloaded handed
    // over up to 100 ms late.
    void KeepPace();

    CChartView* chartView_;  // owned by Qt as the dialog's child
    QTimer timer_;
    bool pumping_ = false;
    std::function<void()> onClosed_;
};

// "Vostrafel - <workspace name>".
QString MainWindowTitle(const std::string& workspaceName);

}  // namespace Tavrik
