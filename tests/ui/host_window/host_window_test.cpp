// The host window on Qt Widgets: mouse forwarding, the hover ending within one tick of the
// pointer leaving, and screenshots of a window with a list, a scroll bar, a title bar and a
// confirmation form (written as PNG files into the build folder for a person to look at).
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/widgets_application.h"
#include "tests/ui/toolkit/counting_model.h"
#include "ui/toolkit/confirm_form.h"
#include "ui/toolkit/form_title.h"
#include "ui/toolkit/host_window/host_window.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik::testing {
namespace {

// Widgets need a QApplication (the drawing tests accept it in place of a QGuiApplication).
[[maybe_unused]] const ::testing::Environment* const kWidgetsEnvironment = RegisterWidgetsEnvironment();

// A 600 × 420 window at 0.2 mm per pixel: a title bar, a list of 100,000 rows with a scroll bar
// at its right, rows marked on the bar.
class HostWindowTest : public ::testing::Test {
protected:
    HostWindowTest() : model(100'000, 30)
    {
        window.resize(600, 420);
        uiHost& host = window.Host();
        host.scale = 0.2f;
        auto title = std::make_unique<UI::FormTitle>();
        title->caption = u"海图列表 Charts";
        title->closeVisible = true;
        UI::FormTitle* rawTitle = title.get();
        EXPECT_TRUE(host.root.Adopt(std::move(title)));
        rawTitle->BuildButtons();
        auto view = std::make_unique<uiList>();
        view->id = 10;
        view->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0, kUnitMm, -4));
        view->SetY(uiRule::Relative(0, 1, UI::FormTitle::kTitleId)).SetHeight(uiRule::Relative(1, 1, 0));
        view->indicatorColor = Rgba{220, 220, 220, 220};
        view->background = [](uiView& self, Canvas* canvas) {
            canvas->SetFillColor(30, 30, 40, 255);
            canvas->DrawRect(self.frame.left, self.frame.top, self.frame.right, self.frame.bottom, Canvas::kFill);
        };
        list = view.get();
        EXPECT_TRUE(host.root.Adopt(std::move(view)));
        auto barView = std::make_unique<uiScrollBar>(list);
        barView->SetX(uiRule::Relative(0, 1, 10)).SetWidth(uiRule::Relative(1, 1, 0));
        barView->SetY(uiRule::Relative(0, 0, 10)).SetHeight(uiRule::Relative(1, 1, 10));
        bar = barView.get();
        EXPECT_TRUE(host.root.Adopt(std::move(barView)));
        window.show();
        EXPECT_EQ(host.Layout(), 0u);
        list->SetModel(&model);
        bar->SetMarkedRows({10'000, 50'000, 75'000, 99'999});
    }

    ~HostWindowTest() override { window.Host().RemoveView(0, true); }

    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    void Save(const std::string& name)
    {
        const std::string path = std::string(TAVRIK_BINARY_DIR) + "/" + name + ".png";
        EXPECT_TRUE(window.grab().save(QString::fromStdString(path)));
    }

    CountingModel model;
    HostWindow window;
    uiList* list = nullptr;
    uiScrollBar* bar = nullptr;
};

TEST_F(HostWindowTest, ForwardsPressReleaseAndWheel)
{
    ASSERT_EQ(window.Host().root.frame, (RectF{0, 0, 600, 420}));
    ASSERT_EQ(list->frame, (RectF{0, 40, 580, 420}));
    Send(QEvent::MouseButtonPress, QPointF(100, 105), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, QPointF(100, 105), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(model.clicked.size(), 1u);
    EXPECT_EQ(model.clicked[0], 2u);  // rows of 30 px below the 8 mm (40 px) title
    QWheelEvent wheel(QPointF(100, 100), window.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_FLOAT_EQ(list->position, 38);  // a tenth of the 380 px viewport
}

TEST_F(HostWindowTest, HoverEndsWithinOneTickOfThePointerLeaving)
{
    QCursor::setPos(window.mapToGlobal(QPoint(100, 100)));
    Send(QEvent::MouseMove, QPointF(100, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.Host().pointerState, uiHost::kHover);
    QCursor::setPos(window.mapToGlobal(QPoint(900, 900)));
    window.Tick();
    EXPECT_EQ(window.Host().pointerState, uiHost::kNone);
    EXPECT_EQ(window.Host().tracked, nullptr);
}

TEST_F(HostWindowTest, ResizeFitsTheRootAndLaysOutOnlyWhenAsked)
{
    window.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Host().root.frame, (RectF{0, 0, 500, 300}));
    EXPECT_EQ(list->frame, (RectF{0, 40, 480, 300}));

    HostWindow plain(nullptr, HostWindowBehaviour{false, false});
    plain.resize(200, 100);
    plain.show();
    auto view = std::make_unique<uiView>();
    view->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
    view->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    uiView* raw = view.get();
    ASSERT_TRUE(plain.Host().root.Adopt(std::move(view)));
    ASSERT_EQ(plain.Host().Layout(), 0u);
    plain.resize(300, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.Host().root.frame, (RectF{0, 0, 300, 150}));
    EXPECT_EQ(raw->frame, (RectF{0, 0, 200, 100}));  // kept until the owner runs Layout
}

// The timer ticks (and so repaints what the host asks for) only while the window is shown.
TEST(HostWindowTimer, TicksOnlyWhileShown)
{
    HostWindow pane;
    pane.resize(100, 50);
    const auto redrawnWithin = [&pane](int ms) {
        pane.Host().redraw = 1;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && pane.Host().redraw != 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pane.Host().redraw == 0;
    };
    pane.StartTimer();
    EXPECT_FALSE(redrawnWithin(60)) << "a hidden pane's timer ticked";
    pane.show();
    EXPECT_TRUE(redrawnWithin(2000));
    pane.hide();
    EXPECT_FALSE(redrawnWithin(60)) << "the timer went on after the pane was hidden";
    pane.show();
    EXPECT_TRUE(redrawnWithin(2000));
}

TEST_F(HostWindowTest, ScreenshotsOfListAndConfirmForm)
{
    list->ScrollTo(30 * 49'990 + 12, false);
    window.Host().OnMouseMove(200, 130);  // hover look on a row
    Save("ui_toolkit_host_window_list");
    auto form = std::make_unique<ConfirmForm>();
    form->titleView->caption = u"删除海图";
    form->messageView->text =
        u" 确定要删除所选的海图吗？删除后本地缓存的数据将一并清除。";
    ASSERT_TRUE(window.Host().ShowForm(std::move(form)));
    window.Host().OnMouseMove(0, 0);
    // Hover over the confirm button.
    const uiView* layer = window.Host().FindView(uiHost::kFirstModalId);
    auto* shown = static_cast<ConfirmForm*>(layer->ChildAt(0));
    const RectF confirm = shown->nested.FindView(ConfirmForm::kConfirmId)->frame;
    window.Host().OnMouseMove(shown->frame.left + (confirm.left + confirm.right) / 2,
                              shown->frame.top + (confirm.top + confirm.bottom) / 2);
    Save("ui_toolkit_host_window_confirm");
}

}  // namespace
}  // namespace Tavrik::testing
