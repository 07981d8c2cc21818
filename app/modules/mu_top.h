// The top module: the frame of the side panel. It holds the four content modules (charts,
// corrections, routes, notices), switches between them when a tab is tapped, and carries the
// workspace commands of the command bar: begin or end editing, synchronise, settings.
//
// Synchronising first reconciles the chart catalogue with the chart files the workspace lists:
// unknown ones are catalogued or removed only on the user's explicit answer; cancelling, or an
// error while reconciling, ends the synchronisation before anything is uploaded.
#pragma once

#include <cstdint>
#include <memory>

#include "app/modules/mu_base.h"
#include "app/modules/mu_chart.h"

class WorkspaceSession;

namespace Tavrik {

class CTextList;

class CMuTop : public CMuBase {
public:
    // The content modules, by tab index.
    enum Module : std::int32_t { kNoModule = -1, kCharts = 0, kCorrections = 1, kRoutes = 2, kNotices = 3 };
    // The command bar's buttons.
    enum Button : std::int32_t { kEditButton = 0, kSyncButton = 1, kSettingsButton = 2 };

    explicit CMuTop(uiHost* panelHost) : CMuBase(panelHost), chartModule(panelHost) {}
    ~CMuTop() override;

    void Activate() override;
    void UpdatePanel() override;
    void Deactivate() override;
    void Refresh() override;

    void OnButton(std::int32_t index);
    void OnTab(std::int32_t index);
    void ToggleEdit();
    void Synchronise();
    // Offers the listed chart files that the catalogue lacks; false when the synchronisation is
    // to stop (the user cancelled, or reconciling failed and was reported).
    bool OfferUnlistedCharts(WorkspaceSession& session);

    // The content module at a tab index, or null (an empty slot, or an index outside the tabs).
    CMuBase* ModuleAt(std::int32_t index);

    std::int32_t currentModule = kNoModule;
    CMuChart chartModule;
    // The modules of the overlay tabs, installed by their owners.
    std::unique_ptr<CMuBase> correctionsModule;
    std::unique_ptr<CMuBase> routesModule;
    std::unique_ptr<CMuBase> noticesModule;

private:
    CTextList* CommandBar() const;
    CTextList* Tabs() const;
    void SwitchTo(std::int32_t index);
    // Cancels the corrections module's modeless "最小显示比例尺设置" dialog when it is shown.
    void CancelCorrectionsScaleDialog();
};

}  // namespace Tavrik
