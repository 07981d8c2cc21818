// The tool buttons of the active module, wrapped into rows within the width of the module tabs.
//
// The list shows one row: an inner pack holding one item view per tool, placed by Relayout. A
// tap on an item calls `onRowTap` with the tool's index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/panel/panel_style.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class CToolList;

class CToolModel : public uiListModel {
public:
    explicit CToolModel(CToolList& list) : list_(list) {}

    std::int32_t RowCount() override { return 1; }
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t, uiPack*) override {}
    void RowSize(std::uint32_t index, float* width, float* height) override;

private:
    CToolList& list_;
};

class CToolList : public uiList {
public:
    class CToolItem : public uiView {
    public:
        CToolItem(CToolList& owner, std::u16string caption, std::int32_t index);

        CToolList& list;
        std::u16string caption;
        std::uint8_t selected = 0;
        std::int32_t index;

    private:
        void Paint(Canvas& canvas);
    };

    CToolList();
    ~CToolList() override;

    // Replaces the tools by one item per caption, not yet placed: Relayout places them.
    void SetTools(const std::vector<std::u16string>& captions);
    // Places the items in rows no wider than `width` (pixels); the content height.
    float Relayout(float width);
    std::size_t ToolCount() const noexcept { return items.size(); }
    // The caption of tool `index`; empty outside the tools.
    std::u16string Caption(std::size_t index) const;
    // Sets a caption; true when it changed.
    bool SetCaption(std::size_t index, const std::u16string& caption);

    std::function<void(std::int32_t)> onRowTap;
    // The items, held by the inner pack once placed.
    std::vector<CToolItem*> items;
    uiPack inner;
    float contentWidth = 0;
    float contentHeight = 0;
    std::u16string fontFamily;
    float fontSize = 10.0f;  // points
    bool italic = false;
    bool bold = false;
    Rgba textColor = kPanelWhite;
    Rgba disabledTextColor = kDisabledGrey;
    Rgba hoverTextColor = kHoverGreen;
    Rgba selectedColor = kSelectedBlue;
    Rgba backgroundColor = kPanelGrey;

private:
    CToolModel model_;
};

}  // namespace Tavrik
