// Dialog 131 "导入海图": imports a folder of S-57 exchange files into the chart collection. The
// chart module's import command constructs it on its stack and runs it modally; it stays open
// after an import unless a stop or a failure closes it. The loop and its decisions are the
// engine's (s57/s57_folder_import.h); the dialog asks the user and shows the progress.
#pragma once

#include <cstdint>
#include <string>

#include "platform/widgets/dialog_base.h"
#include "s57/s57_folder_import.h"

class QComboBox;
class QLabel;

class CDlgImport : public Tavrik::DialogBase, private Tavrik::S57ImportPrompts {
public:
    enum ControlId : int {
        kFolderEdit = 1003,
        kBrowse = 1004,
        kApplyUpdates = 1005,
        kRecursive = 1006,
        kProductList = 1007,
        kProjectionList = 1008,
        kCodePageEdit = 1012,
        kStatusText = 1013,
    };

    // Folder empty, updates applied, sub-folders searched, the ANSI code page. "转换" (1, the
    // default button) converts; "关闭" (2) and Esc close.
    explicit CDlgImport(QWidget* parent = nullptr);

    void OnBrowse();
    void OnConvert();

    // Bound to the controls by UpdateData; a code page that is not an integer is refused there.
    std::string folder;      // UTF-8
    int applyUpdates = 1;    // "自动更新"
    int recursive = 1;       // "递归目录"
    int product = 0;         // the entry of the product list
    int projection = 0;      // the entry of the projection list
    int codePage = 0;
    std::string statusText;

protected:
    void DoDataExchange(Tavrik::DataExchange& exchange) override;
    // Converts: the dialog stays open after an import.
    void OnOK() override { OnConvert(); }

private:
    void CellStarting(int index, int count, const std::string& cellName) override;
    bool ContinueAfterReadFailure(const std::string& path) override;
    Tavrik::SkipOrReplace AskSkipOrReplace(const std::string& cellName, bool& applyToAll) override;
    bool ImportWithUpdatesMissing(const std::string& cellName, const std::string& report) override;

    QComboBox* projectionList_;
    QLabel* status_;
};
