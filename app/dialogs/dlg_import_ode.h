// The auxiliary-chart import ("导入辅助图"): copies the layers of the auxiliary charts ticked in
// its list into the chart open in the manager, merging a layer whose name the target has or
// adding it under a stamped name, then registers the target again. The copying runs with the
// render thread paused and the target marked changed before it is written.
#pragma once

#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class SelectionView;

class CDlgImportOde : public DialogBase {
public:
    enum ControlId : int { kListHost = 1076, kMerge = 1089, kRename = 1090 };
    enum Mode : int { kMergeMode = 0, kRenameMode = 1 };

    explicit CDlgImportOde(const std::string& target, QWidget* parent = nullptr);

    SelectionView* View() noexcept { return view_; }

    int mode = kRenameMode;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The job body: the result text, empty on success.
    std::string RunImport();
    // Whether to go on after a source that cannot be opened, asking while the user lets it.
    bool SkipSource(const std::string& source);

    std::string target_;
    SelectionView* view_ = nullptr;
    bool ask_ = true;
    int lastOutcome_ = -1;
};

}  // namespace Tavrik
