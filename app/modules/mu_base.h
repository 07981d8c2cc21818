// A side-panel module: the tools and list of one kind of content (charts, corrections, routes,
// notices), or the top module that switches between them. The modules share the chart window's
// side-panel host and find their views in it by id.
#pragma once

#include "app/panel/panel_view_ids.h"

namespace Tavrik {

class uiHost;

class CMuBase {
public:
    explicit CMuBase(uiHost* panelHost) noexcept : host(panelHost) {}
    virtual ~CMuBase() = default;
    CMuBase(const CMuBase&) = delete;
    CMuBase& operator=(const CMuBase&) = delete;

    // Shows the module's tools and list; the module is the active one until Deactivate.
    virtual void Activate() = 0;
    // The timer's tick while the module is active.
    virtual void UpdatePanel() = 0;
    virtual void Deactivate() {}
    // The data or the edit mode changed.
    virtual void Refresh() {}

    uiHost* host;  // not owned
};

}  // namespace Tavrik
