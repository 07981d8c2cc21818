// Dialog 131 "导入海图": imports a folder of S-57 exchange files into the chart collection. The
// chart module's import command constructs it on its stack and runs it modally; it stays open
// after an import unless a stop or a failure closes it. The loop and its decisions are the
// engine's (s57/s57_folder_import.h); the dialog asks the user and shows the progress.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "s57/s57_folder_import.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDlgImport : public QDialog, private Tavrik::S57ImportPrompts {
public:
    // Folder empty, updates applied, sub-folders searched, the ANSI code page.
    explicit CDlgImport(QWidget* parent = nullptr);

    void OnBrowse();
    void OnConvert();

    // Bound to the controls by UpdateData.
    std::string folder;      // 1003, UTF-8
    int applyUpdates = 1;    // 1005 "自动更新"
    int recursive = 1;       // 1006 "递归目录"
    int codePage = 0;        // 1012
    std::string statusText;  // 1013

private:
    // Controls to members (`save`) or members to controls; false when the code page is not an
    // integer (the user is told).
    bool UpdateData(bool save);

    void CellStarting(int index, int count, const std::string& cellName) override;
    bool ContinueAfterReadFailure(const std::string& path, const std::string& reason) override;
    Tavrik::SkipOrReplace AskSkipOrReplace(const std::string& cellName, bool& applyToAll) override;

    QLineEdit* folderEdit_;
    QCheckBox* applyUpdatesBox_;
    QCheckBox* recursiveBox_;
    QComboBox* productList_;
    QComboBox* projectionList_;
    QLineEdit* codePageEdit_;
    QLabel* status_;
};
