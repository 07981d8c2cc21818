// The dialogs' lists of selectable rows that own their model (the auxiliary-chart manager's layer
// list, the identify result list): rows handed out from a pool of packs, a tap that selects as
// list boxes do (Ctrl toggles, Shift extends) and then tells the list's owner, the framed white
// look, and the host window the list fills with its scroll bar beside it.
#pragma once

#include <cstdint>
#include <memory>

#include "app/dialogs/row_pack_pool.h"
#include "editing/identify_selection.h"
#include "ui/toolkit/host_window/host_window.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class SelectableRowModel : public uiListModel {
public:
    explicit SelectableRowModel(uiList& list);
    ~SelectableRowModel() override;

    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;

    virtual void PaintRow(std::uint32_t index, uiView& view, Canvas& canvas) = 0;
    // Selects as a tap with the keys held now, tells the owner (RowTapped) and redraws.
    void OnRowTap(std::uint32_t index);

    IdentifyRowSelection selection;

protected:
    // Tells the list's owner which row was tapped, after the selection changed.
    virtual void RowTapped(std::int32_t index) = 0;
    uiList& List() noexcept { return list_; }

    ImageCache icons_;

private:
    uiList& list_;
    RowPackPool packs_;
};

// A list with the framed white look that owns its model; the rows go back to the model before
// the model, a member, is destroyed.
template <class RowModel>
class OwnedModelList : public uiList {
public:
    static constexpr std::uint32_t kViewId = 14;
    static constexpr std::uint32_t kScrollBarId = 15;

    OwnedModelList() : model_(*this)
    {
        id = kViewId;
        SetFramedWhiteLook(*this);
    }
    ~OwnedModelList() override { DetachModel(*this); }

    RowModel& Model() noexcept { return model_; }

private:
    RowModel model_;
};

// The host window of one such list, which fills it with a scroll bar of its own width on the right.
class SelectableListView : public HostWindow {
protected:
    SelectableListView(QWidget* parent, float scrollBarMm) : HostWindow(parent), scrollBarMm_(scrollBarMm) {}

    // Puts `list` (whose model is `model`) into the host, loads it and starts the timer.
    void Install(std::unique_ptr<uiList> list, uiListModel& model, std::uint32_t scrollBarId);

private:
    float scrollBarMm_;
};

// The host window of a list of kind `ListType`.
template <class ListType>
class SelectableListViewOf : public SelectableListView {
public:
    // Builds the list filling the host, with a scroll bar, and starts the timer.
    void CreateList()
    {
        auto list = std::make_unique<ListType>();
        list_ = list.get();
        Install(std::move(list), list_->Model(), ListType::kScrollBarId);
    }
    ListType* List() noexcept { return list_; }
    // Reloads the rows after they changed and repaints.
    void Reload()
    {
        if (list_ == nullptr) return;
        list_->Reload();
        Host().Layout();
        Host().redraw = 1;
        update();
    }

protected:
    SelectableListViewOf(QWidget* parent, float scrollBarMm) : SelectableListView(parent, scrollBarMm) {}

    ListType* list_ = nullptr;
};

}  // namespace Tavrik
