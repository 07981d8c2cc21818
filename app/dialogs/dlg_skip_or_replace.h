// Dialog 134 "跳过或替换海图": asked by the S-57 import for a cell the workspace already holds.
#pragma once

#include <QDialog>

#include <string>

#include "s57/s57_folder_import.h"

class QCheckBox;
class QLabel;

class CDlgSkipOrReplace : public QDialog {
public:
    explicit CDlgSkipOrReplace(const std::string& message, QWidget* parent = nullptr);

    // Stop until a button is pressed: closing the dialog any other way stops the import.
    Tavrik::SkipOrReplace choice = Tavrik::SkipOrReplace::Stop;
    int applyToAll = 0;  // check box 1008 "全部应用"

private:
    void Choose(Tavrik::SkipOrReplace answer);

    QCheckBox* applyToAllBox_;
};
