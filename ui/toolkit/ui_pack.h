// One tree of views with its own id registry, its layout pass, painting, ticking and hit tests.
//
// The host is a pack, every list row is a pack of its own, and every form carries one. The pack
// owns every view registered in it and deletes them on removal with the delete flag and in its
// destructor. The root group (id 0) is held by value and is not in the registry. `offset`
// translates the whole tree: painting adds it, hit tests subtract it.
//
// Handlers may remove views while the tree is being walked (a tap closes a form, a tick hands
// list rows back): walks go over snapshots of the child lists and skip views that have left
// the pack, and a removal with deletion during the host's dispatch of an event is carried out
// when the dispatch returns, so the running handler's view stays alive until then.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "ui/canvas/canvas_types.h"
#include "ui/toolkit/ui_group.h"

namespace Tavrik {

class Canvas;
class uiHost;

class uiPack {
public:
    uiPack();
    virtual ~uiPack();
    uiPack(const uiPack&) = delete;
    uiPack& operator=(const uiPack&) = delete;

    virtual void Paint(Canvas* canvas);

    // Id 0 gives the root group; other ids are looked up in the registry; null when unknown.
    uiView* FindView(std::uint32_t id);
    // Detaches the view with `id` and its descendants (calling `OnDetach`, ending a gesture the
    // host tracks on them) and, with `deleteViews`, deletes them. Id 0 removes every view but the
    // root. False for an unknown id.
    bool RemoveView(std::uint32_t id, bool deleteViews);
    // Sets the state of the view and of all its descendants; false for an unknown id.
    bool SetViewState(std::uint32_t id, std::int32_t state);

    void PaintView(uiView& view, Canvas* canvas);
    // Runs the tick handlers of `view` and of the views below it.
    void TickViews(uiView& view);
    uiView* HitTest(float x, float y, const uiPredicate& predicate);
    // Resolves every view's rules into frames; 0 when every view was placed, else the id of one
    // that could not be.
    std::uint32_t Layout();

    // The registry: id -> view owned by this pack.
    std::unordered_map<std::uint32_t, uiView*> views;
    uiHost* host = nullptr;          // feeds input and ticks (not owned)
    uiView* ownerList = nullptr;     // the list showing this row pack, or the form holding it
    uiGroup root;
    PointF offset;

private:
    friend class uiGroup;
    // Deletes the views, or hands them to the host to delete once its dispatch has returned.
    void DeleteViews(const std::vector<uiView*>& descendants, uiView* view);
    float LayoutScale() const noexcept;
    // Ends the host's gesture on a view leaving the tree and disarms recognisers holding it.
    void ReleaseFromHost(uiView* view);
};

// Root frame of a new pack, until its owner sets the real one.
inline constexpr RectF kDefaultRootFrame{0, 0, 800, 600};
// The pixel size in millimetres assumed where no host gives one.
inline constexpr float kDefaultUiPixelSizeMm = 0.2f;

}  // namespace Tavrik
