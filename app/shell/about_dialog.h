// The About box: the program's icon, name and version.
#pragma once

#include <QDialog>

namespace Tavrik {

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent);
    // Runs modally with the chart window's timer idle (g_modalOpen set) until it closes.
    int exec() override;
};

}  // namespace Tavrik
