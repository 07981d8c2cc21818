// A bar of text buttons: the top module's commands and the module tabs of the side panel.
//
// The owner fills `texts` and `flags` (bit 0 selected, bit 1 disabled) and reloads the list; a
// tap on an enabled row calls `onRowTap` with its index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/panel/panel_style.h"
#include "app/panel/row_pool_model.h"

namespace Tavrik {

class CTextList;

class CTextModel : public RowPoolModel {
public:
    explicit CTextModel(CTextList& list) : list_(list) {}

    std::int32_t RowCount() override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

private:
    void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) override;
    void TapRow(std::uint32_t index) override;
    std::string RowKey(std::uint32_t index, const uiView& cell) override;

    CTextList& list_;
};

class CTextList : public uiList {
public:
    static constexpr std::uint8_t kSelected = 1;
    static constexpr std::uint8_t kDisabled = 2;

    CTextList();
    ~CTextList() override;

    // Replaces the texts and clears every flag.
    void SetTexts(std::vector<std::u16string> newTexts);
    // Sets or clears the selected bit; true when it changed.
    bool SetSelected(std::size_t index, bool selected);

    std::function<void(std::int32_t)> onRowTap;
    std::vector<std::u16string> texts;
    std::vector<std::uint8_t> flags;
    std::u16string fontFamily;
    float fontSize = 12.0f;  // points
    bool italic = false;
    bool bold = false;
    Rgba textColor = kPanelWhite;
    Rgba disabledTextColor = kDisabledGrey;
    Rgba backgroundColor = kPanelGrey;
    Rgba hoverColor = kHoverTeal;
    Rgba selectedColor = kSelectedBlue;
    std::int32_t hAlign = 1;  // centre
    std::int32_t vAlign = 2;  // middle

private:
    CTextModel model_;
};

}  // namespace Tavrik
