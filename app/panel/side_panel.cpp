#include "app/panel/side_panel.h"

#include <memory>

#include "app/panel/cell_list.h"
#include "app/panel/fit_list.h"
#include "app/panel/no_data_list.h"
#include "app/panel/panel_view_ids.h"
#include "app/panel/text_list.h"
#include "app/panel/tool_list.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// The panel's margins from the window's edges, the height of the two bars, the gap below the
// tabs and the height of the placeholder.
constexpr float kEdgeMarginMm = 5.0f;
constexpr float kBarHeightMm = 8.0f;
constexpr float kGapMm = 1.0f;
constexpr float kPlaceholderHeightMm = 80.0f;

std::unique_ptr<CTextList> MakeBar(unsigned id, std::vector<std::u16string> texts)
{
    auto bar = std::make_unique<CTextList>();
    bar->id = id;
    bar->orientation = 1;
    bar->SetTexts(std::move(texts));
    bar->SetY(uiRule::Relative(0, 0, 0, kUnitMm, kEdgeMarginMm));
    bar->SetFixedHeight(uiRule::Fixed(kUnitMm, kBarHeightMm));
    return bar;
}

// Left and right edges of the view at those of the module tabs.
void AlignWithTabs(uiView& view)
{
    view.SetX(uiRule::Relative(0, 0, kModuleTabsId));
    view.SetWidth(uiRule::Relative(1, 1, kModuleTabsId));
}

// The chart list's place, below the tools down to the panel's bottom; not shown yet.
void PlaceAsList(uiView& list, unsigned id)
{
    list.id = id;
    list.state = kViewInert;
    AlignWithTabs(list);
    list.SetY(uiRule::Relative(0, 1, kToolListId, kUnitMm, kGapMm));
    list.SetHeight(uiRule::Relative(1, 1, 0, kUnitMm, -kEdgeMarginMm));
}

}  // namespace

void BuildSidePanel(uiHost& host, bool editMode)
{
    auto commands = MakeBar(kCommandBarId, {editMode ? u"结束编辑" : u"开始编辑", u"同步", u"设置"});
    commands->SetX(uiRule::Relative(1, 1, 0, kUnitMm, -kEdgeMarginMm));
    auto tabs = MakeBar(kModuleTabsId, {u"海  图 ", u"修  正 ", u"航   线 ", u"通   告 "});
    tabs->SetX(uiRule::Relative(0, 0, 0, kUnitMm, kEdgeMarginMm));

    auto tools = std::make_unique<CToolList>();
    tools->id = kToolListId;
    tools->SetX(uiRule::Relative(0, 0, kModuleTabsId));
    tools->SetY(uiRule::Relative(0, 1, kModuleTabsId, kUnitMm, kGapMm));

    auto placeholder = std::make_unique<CNoDataList>();
    placeholder->id = kNoDataId;
    placeholder->state = kViewInert;
    AlignWithTabs(*placeholder);
    placeholder->SetY(uiRule::Relative(0, 1, kToolListId));
    placeholder->SetFixedHeight(uiRule::Fixed(kUnitMm, kPlaceholderHeightMm));

    auto cells = std::make_unique<CCellList>();
    PlaceAsList(*cells, kCellListId);

    // The bars are fitted once they are in the host, whose pixel size their millimetres need.
    CTextList* commandBar = commands.get();
    CTextList* tabBar = tabs.get();
    host.root.Adopt(std::move(commands));
    host.root.Adopt(std::move(tabs));
    host.root.Adopt(std::move(tools));
    host.root.Adopt(std::move(placeholder));
    host.root.Adopt(std::move(cells));
    if (host.FindView(kCommandBarId) == commandBar) FitListToContent(*commandBar);
    if (host.FindView(kModuleTabsId) == tabBar) FitListToContent(*tabBar);
}

void AddOverlayList(uiHost& host, unsigned id, std::unique_ptr<uiList> list)
{
    PlaceAsList(*list, id);
    host.root.Adopt(std::move(list));
}

void RefitPanel(uiHost& host)
{
    if (auto* commands = dynamic_cast<CTextList*>(host.FindView(kCommandBarId))) FitListToContent(*commands);
    float width = 0;
    if (auto* tabs = dynamic_cast<CTextList*>(host.FindView(kModuleTabsId))) width = FitListToContent(*tabs);
    if (auto* tools = dynamic_cast<CToolList*>(host.FindView(kToolListId))) tools->Relayout(width);
}

}  // namespace Tavrik
