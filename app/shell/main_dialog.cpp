// The main window.
#include "app/shell/main_dialog.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>

#include "app/dialogs/dlg_obj_editor.h"
#include "app/shell/about_dialog.h"
#include "app/shell/engine_runtime.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/resource_images.h"
#include "platform/widgets/window_manager.h"

namespace Tavrik {
namespace {

// The overlay stores fetched as soon as the workspace lists them.
constexpr const char* kOverlayStoreFiles[] = {"correct.lst", "route.lst", "announce.lst"};

}  // namespace

QString MainWindowTitle(const std::string& workspaceName)
{
    return QStringLiteral("Vostrafel - %1").arg(QString::fromUtf8(workspaceName));
}

CVostrafelDlg::CVostrafelDlg(std::function<void()> onClosed)
    : chartView_(new CChartView(this)), onClosed_(std::move(onClosed))
{
    setObjectName("VostrafelDlg");
    setWindowTitle("Vostrafel");
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // The dialog's size in its template, 508 x 327 dialog units, at the usual 1.5 pixels a unit.
    resize(762, 531);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    timer_.start(kTimerMs);
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    about->setContext(Qt::WindowShortcut);
    QObject::connect(about, &QShortcut::activated, this, [this] { ShowAbout(); });
}

CVostrafelDlg::~CVostrafelDlg()
{
    chartView_->onPaceChanged = nullptr;
    timer_.stop();
}

void CVostrafelDlg::OnInitDialog()
{
    setWindowIcon(ResourceIcon(kProgramIconId));
    chartView_->CreateListViews();
    // The coordinate editor stays hidden until a module shows it.
    if (g_objEditor == nullptr) g_objEditor = new CDlgObjEditor(this);
    // Restarted beside the chart window's timer, so both fire on one wake-up of the event loop.
    timer_.start(kTimerMs);
    chartView_->onPaceChanged = [this] { KeepPace(); };
    chartView_->setGeometry(0, 0, width(), height());
    chartView_->setFocus(Qt::OtherFocusReason);
    setWindowTitle(MainWindowTitle(WorkspaceSession::Instance().name));
    setWindowState(windowState() | Qt::WindowMaximized);
    // Without a window manager nothing acts on the request: the window covers the screen itself.
    if (!DesktopMaximisesWindows()) {
        if (const QScreen* shown = screen()) {
            setGeometry(shown->availableGeometry());
        }
    }
}

void CVostrafelDlg::OnTimer()
{
    {
        const QScopedValueRollback pumping(pumping_, true);
        PumpRuntime();
        WorkspaceSession& session = WorkspaceSession::Instance();
        for (const char* file : kOverlayStoreFiles) {
            session.StartDownload(file, 0);
        }
    }
    KeepPace();
}

void CVostrafelDlg::KeepPace()
{
    // A task's ending can open a message inside the tick, and the chart window's pace changes
    // while it is open. Restarting the timer then would make a new one, which Qt does not keep
    // from firing inside the tick it interrupts: the change waits for the tick's end.
    if (pumping_) return;
    const int pace = BackgroundWorkPending() ? kTimerMs : chartView_->timer.interval();
    if (timer_.interval() != pace && timer_.isActive()) {
        timer_.start(pace);
        if (pace == CChartView::kIdleTimerMs) ReleaseRestingMemory();
    }
}

void CVostrafelDlg::ShowAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CVostrafelDlg::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter would end a dialog; this one ends only by its close box.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVostrafelDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    chartView_->setGeometry(0, 0, width(), height());
    chartView_->update();
}

void CVostrafelDlg::done(int result)
{
    if (onClosed_) {
        onClosed_();
    }
    timer_.stop();
    QDialog::done(result);
}

}  // namespace Tavrik
