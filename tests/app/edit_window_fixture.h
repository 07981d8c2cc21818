// The real main window over the converted NOAA cell, in edit mode, with one overlay object under
// edit as its module starts an edit: the coordinate editor shown, snap tracking on. Pointer
// helpers move, drag and tap as a user does, waiting for the window's timer to repaint (the
// edited-object layer snaps the cursor when it draws).
#pragma once

#include <QLineEdit>

#include <string>
#include <vector>

#include "app/dialogs/dlg_obj_editor.h"
#include "editing/coordinate_edit.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "platform/widgets/message_box.h"
#include "tests/app/noaa_harbour.h"

namespace Tavrik::test {

class EditWindowTest : public NoaaHarbourWindowTest {
protected:
    // Keep probes clear of the window's edges.
    static constexpr int kMargin = 40;

    void SetUp() override
    {
        NoaaHarbourWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(g_objEditor, nullptr) << "the main window creates the coordinate editor";
        EnterEditMode();
        previousAnswerer_ = SetMessageAnswerer([this](MessageKind, const std::string& text) {
            messages.push_back(text);
            return true;
        });
    }

    void TearDown() override
    {
        SetMessageAnswerer(previousAnswerer_);
        if (g_objEditor != nullptr) g_objEditor->reject();
        g_geometryEditState.Reset();
        View().activeModule = -1;
        View().firstCornerPlaced = false;
        // The next test reads the stores afresh from its own session's files.
        ClearCorrectionList();
        ClearAnnounceList();
        LeaveEditMode();
        NoaaHarbourWindowTest::TearDown();
    }

    // Puts the record under edit in `module` (1 corrections, 2 routes, 3 notices) with the stored
    // vertices, shown in `editor` (the coordinate editor when none is given).
    void StartEdit(std::int32_t module, std::int32_t recordId, std::uint8_t kind, const std::vector<WorldPoint>& vertices,
                   CVertexEditorDialog* editor = nullptr)
    {
        if (editor == nullptr) editor = g_objEditor;
        GeometryEditState& edit = g_geometryEditState;
        edit.Reset();
        edit.active = true;
        edit.kind = kind;
        edit.recordId = recordId;
        edit.vertices = vertices;
        edit.mode = kEditModeIdle;
        View().activeModule = module;
        editor->show();
        editor->ReloadList();
        ASSERT_TRUE(View().snapTracking) << "the shown editor turns snap tracking on";
    }

    QPoint Pixel(const WorldPoint& p)
    {
        RenderBarrier(&View().chart);
        const IntPoint at = View().chart.transform.WorldToScreen(p.x, p.y);
        return {at.x, at.y};
    }
    WorldPoint World(const QPoint& at)
    {
        RenderBarrier(&View().chart);
        WorldPoint p;
        View().ScreenToWorld(at.x(), at.y(), p.x, p.y);
        return p;
    }
    bool Inside(const QPoint& at)
    {
        return at.x() > kMargin && at.y() > kMargin && at.x() < View().width() - kMargin &&
               at.y() < View().height() - kMargin && OnChart(at);
    }

    // The pointer rests long enough for the window's timer to repaint.
    void Rest() { QTest::qWait(4 * CChartView::kTimerMs); }
    void MoveTo(const QPoint& at)
    {
        QTest::mouseMove(&View(), at);
        Rest();
    }
    // A press, a move in steps and a rest, the button still down.
    void Drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, from);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(&View(), from + (to - from) * i / steps);
            QTest::qWait(5);
        }
        Rest();
    }
    void Release(const QPoint& at)
    {
        QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at);
        // The toolkit waits out the double-tap time before it reports a tap.
        QTest::qWait(700);
    }
    // A tap where the pointer rests, once the layer has drawn the cursor there.
    void Tap(const QPoint& at)
    {
        MoveTo(at);
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(700);
    }

    std::vector<std::string> messages;

private:
    MessageAnswerer previousAnswerer_;
};

}  // namespace Tavrik::test
