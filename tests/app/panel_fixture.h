// The side panel in a host of its own over the program's workspace session and chart library,
// both pointed at a temporary folder: a catalogue of charts made by the test, listed in sync with
// the session in edit mode, the panel's views and the top module activated on them. Message
// boxes are answered by the test; taps go through the host as the window feeds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/mu_top.h"
#include "app/panel/cell_list.h"
#include "app/panel/side_panel.h"
#include "app/panel/text_list.h"
#include "app/panel/tool_list.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"
#include "store/chart_library.h"
#include "tests/cloud/chart_catalog_fixture.h"
#include "tests/ui/canvas/pixel_canvas.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik::test {

class PanelTest : public ::testing::Test {
public:
    // 0.2 mm pixels: 5 pixels per millimetre on a 1920 x 1080 window.
    static constexpr float kPixelSizeMm = 0.2f;
    static constexpr float kPixelsPerMm = 5.0f;
    static constexpr float kWidth = 1920;
    static constexpr float kHeight = 1080;

    PanelTest()
    {
        SetMessageAnswerer([this](MessageKind, const std::string& text) {
            messages.push_back(text);
            return answerYes;
        });
        host.scale = kPixelSizeMm;
        host.root.frame = RectF{0, 0, kWidth, kHeight};
        host.keyboardModifiers = [this] { return modifiers; };
    }

    ~PanelTest() override
    {
        top.reset();
        host.RemoveView(0, true);
        SetMessageAnswerer({});
        GetChartLibrary().onCatalogLoaded = nullptr;
        GetChartLibrary().onCatalogReset = nullptr;
        GetChartLibrary().Reset();
        WorkspaceSession::Instance().UseStorage(nullptr, "", "");
        WorkspaceSession::Instance().Reset();
    }

    // Catalogues the charts over the program's session and library, builds the panel and
    // activates the top module.
    void Open(const std::vector<CatalogChart>& charts, const std::vector<std::string>& extraFiles = {})
    {
        workspace.Build(charts, extraFiles);
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.UseStorage(&workspace.config, workspace.session.DataFolder(), kTestDeviceId);
        session.Load();
        // The list refresh that loading asks for has no service to go to here.
        TaskManager::Instance().CancelAll();
        DrainTasks();
        session.refreshPending = false;
        GetChartLibrary().SetFolder(session.DataFolder());
        ASSERT_TRUE(GetChartLibrary().LoadCatalog());
        BuildSidePanel(host, session.editMode);
        top = std::make_unique<CMuTop>(&host);
        // As the chart window does: a row tap goes to the chart module with the keys held.
        Cells().onRowTap = [this](std::int32_t index) {
            const std::uint32_t keys = host.KeyboardModifiers();
            top->chartModule.OnCellRowTap(index, (keys & uiHost::kControl) != 0, (keys & uiHost::kShift) != 0);
        };
        top->Activate();
        host.Layout();
    }

    CCellList& Cells() { return *dynamic_cast<CCellList*>(host.FindView(kCellListId)); }
    CToolList& Tools() { return *dynamic_cast<CToolList*>(host.FindView(kToolListId)); }
    CTextList& Tabs() { return *dynamic_cast<CTextList*>(host.FindView(kModuleTabsId)); }
    CTextList& Commands() { return *dynamic_cast<CTextList*>(host.FindView(kCommandBarId)); }
    const std::vector<ChartListRow>& Rows() { return Cells().Model().rows; }
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (const ChartListRow& row : Rows()) names.push_back(row.name);
        return names;
    }
    std::set<std::string> Checked() { return Cells().Model().selection.Names(); }

    // A press and release at one point, with the keyboard's modifiers held meanwhile.
    void Tap(float x, float y, std::uint32_t held = 0)
    {
        modifiers = held;
        host.OnLeftDown(x, y);
        host.OnLeftUp(x, y);
        host.doubleTap = {};  // each tap of a test stands alone
        modifiers = 0;
    }
    // A tap in the middle of row `index` of the chart list (which must be on screen).
    void TapRow(std::int32_t index, std::uint32_t held = 0)
    {
        const RectF& list = Cells().frame;
        const float rowHeight = CCellList::kRowHeightMm * kPixelsPerMm;
        Tap((list.left + list.right) / 2, list.top + rowHeight * (static_cast<float>(index) + 0.5f), held);
    }
    // A tap on a tool of the tool bar, by index.
    void TapTool(std::int32_t index)
    {
        const RectF& item = Tools().items[static_cast<std::size_t>(index)]->frame;
        const PointF& offset = Tools().inner.offset;
        Tap((item.left + item.right) / 2 + offset.x, (item.top + item.bottom) / 2 + offset.y);
    }
    // A tap on an item of a horizontal text bar.
    void TapBar(CTextList& bar, std::int32_t index)
    {
        float left = bar.frame.left;
        for (std::int32_t i = 0; i < index; ++i) left += bar.rowOffsets[static_cast<std::size_t>(i + 1)] - bar.rowOffsets[static_cast<std::size_t>(i)];
        Tap(left + 3, (bar.frame.top + bar.frame.bottom) / 2);
    }

    // The panel painted over a dark chart-coloured background.
    std::unique_ptr<testing::PixelCanvas> Paint()
    {
        auto pixels = std::make_unique<testing::PixelCanvas>(static_cast<int>(kWidth), static_cast<int>(kHeight));
        pixels->canvas.Clear(20, 40, 60, 255);
        host.Paint(&pixels->canvas);
        return pixels;
    }

    // The box [left, right) x [top, bottom) of a painted panel against the same box `pitch`
    // pixels lower: how many pixels differ, and how many of the upper box differ from its top
    // right pixel (its ink on a plain fill).
    struct BoxComparison {
        int differing = 0;
        int inked = 0;
    };
    static BoxComparison CompareWithBoxBelow(testing::PixelCanvas& pixels, int left, int right, int top, int bottom,
                                             int pitch)
    {
        BoxComparison result;
        const Rgba fill = pixels.At(right, top);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                result.differing += pixels.At(x, y) != pixels.At(x, y + pitch) ? 1 : 0;
                result.inked += pixels.At(x, y) != fill ? 1 : 0;
            }
        return result;
    }

    ChartCatalogFixture workspace;
    uiHost host;
    std::unique_ptr<CMuTop> top;
    std::uint32_t modifiers = 0;
    bool answerYes = true;
    std::vector<std::string> messages;
};

}  // namespace Tavrik::test
