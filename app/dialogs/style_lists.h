// The lists of the style pickers. CSymbolList shows one row per composite style of a kind, the
// style's name beside a sample drawn with it (the line and area pickers); CStyleList shows the
// point styles as a grid of five cells a row, each a symbol above its name (the point picker).
// Both draw with a symbol renderer of their own, never the render thread's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/dialogs/row_pack_pool.h"
#include "editing/composite_style_list.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "ui/toolkit/host_window/host_window.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class CSymbolList;

class CSymbolModel : public uiListModel {
public:
    CSymbolModel(CSymbolList& list, std::uint8_t kind);

    std::int32_t RowCount() override;
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

    std::int32_t selectedIndex = -1;
    const std::uint8_t kind;

    // Row heights: lines 10 mm, areas 20 mm, points their symbols plus 2 mm, at least 8 mm.
    static constexpr float kLineRowMm = 10.0f;
    static constexpr float kAreaRowMm = 20.0f;
    static constexpr float kPointRowMinMm = 8.0f;

    // A row: its caption (a NameView) and, beside it, the sample drawn with the style.
    static constexpr std::uint32_t kSampleViewId = 2;
    static constexpr float kSampleGapMm = 1.0f;
    static constexpr float kCaptionFontMm = 3.51f;

private:
    void BuildRow(uiPack& pack, const RowPackPool::RowOfPack& row);
    void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas);
    void PaintCaption(std::uint32_t index, uiView& view, Canvas& canvas);
    void PaintSample(std::uint32_t index, uiView& view, Canvas& canvas);

    CSymbolList& list_;
    RowPackPool packs_;
    SymbolRenderer renderer_;
};

class CSymbolList : public uiList {
public:
    explicit CSymbolList(std::uint8_t kind);
    ~CSymbolList() override;
    CSymbolModel& Model() noexcept { return model_; }
    static constexpr std::uint32_t kViewId = 8;

private:
    CSymbolModel model_;
};

class CStyleList;

// The point styles as one list row holding the whole grid.
class CStyleModel : public uiListModel {
public:
    explicit CStyleModel(CStyleList& list) noexcept : list_(list) {}
    ~CStyleModel() override;

    std::int32_t RowCount() override { return 1; }
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;
    void RowSize(std::uint32_t index, float* width, float* height) override;

    std::int32_t selectedIndex = -1;

    static constexpr std::int32_t kCellsPerRow = 5;
    static constexpr float kNameBandMm = 2.0f;
    static constexpr float kNameFontMm = 2.106f;

private:
    float CellWidth() const;
    void PaintCell(std::int32_t index, uiView& view, Canvas& canvas);

    CStyleList& list_;
    std::unique_ptr<uiPack> grid_;
    SymbolRenderer renderer_;
};

class CStyleList : public uiList {
public:
    CStyleList();
    ~CStyleList() override;
    CStyleModel& Model() noexcept { return model_; }
    // Called with the index of the tapped style.
    std::function<void(std::int32_t)> onChosen;
    static constexpr std::uint32_t kViewId = 8;

private:
    CStyleModel model_;
};

// The host windows of the two lists.
class CSymbolView : public HostWindow {
public:
    explicit CSymbolView(QWidget* parent = nullptr) : HostWindow(parent) {}
    void CreateList(std::uint8_t kind);
    CSymbolList* List() noexcept { return list_; }

private:
    CSymbolList* list_ = nullptr;
};

class CPointStyleView : public HostWindow {
public:
    explicit CPointStyleView(QWidget* parent = nullptr) : HostWindow(parent) {}
    void CreateList();
    CStyleList* List() noexcept { return list_; }

protected:
    // The grid's cells follow the list's width: the grid is laid out again at every resize.
    void resizeEvent(QResizeEvent* event) override;

private:
    CStyleList* list_ = nullptr;
};

}  // namespace Tavrik
