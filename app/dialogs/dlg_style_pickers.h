// The style pickers: CDlgPointStyle ("点样式") chooses a point style and edits the point's label;
// CDlgLineStyle ("线样式") and CDlgAreaStyle ("面样式") choose a line or area style. A caller
// builds one on its stack, may preset a style name (and a label), runs it with exec() and after
// QDialog::Accepted reads `chosenStyle` (an entry of the composite style lists, not owned) and,
// for points, `labelStyle`. OK without a choice shows the picker's message and keeps it open.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "editing/composite_style_list.h"
#include "overlays/point_label_style.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Tavrik {

class CPointStyleView;
class CSymbolView;

class CDlgPointStyle : public QDialog {
public:
    explicit CDlgPointStyle(QWidget* parent = nullptr);

    // Copies the preset name and label into the controls; call before exec().
    void OnInitDialog();
    void accept() override;

    std::string presetName;
    const CompositeStyle* chosenStyle = nullptr;
    PointLabelStyle labelStyle;

    CPointStyleView* styleView = nullptr;  // 1023
    QLineEdit* labelTextEdit = nullptr;    // 1026
    QLineEdit* fontSizeEdit = nullptr;     // 1029
    QCheckBox* boldBox = nullptr;          // 1027
    QCheckBox* italicBox = nullptr;        // 1028
    QLineEdit* xOffsetEdit = nullptr;      // 1030
    QLineEdit* yOffsetEdit = nullptr;      // 1031
    QComboBox* hAlignBox = nullptr;        // 1032
    QComboBox* vAlignBox = nullptr;        // 1033
    QLineEdit* styleNameEdit = nullptr;    // 1097
};

// The line and area pickers differ only in their kind, caption and message.
class CStyleListDialog : public QDialog {
public:
    // Selects the preset style; call before exec().
    void OnInitDialog();
    void accept() override;

    std::string presetName;
    const CompositeStyle* chosenStyle = nullptr;
    CSymbolView* symbolView = nullptr;

protected:
    CStyleListDialog(QWidget* parent, std::uint8_t kind, const char* caption, const char* noChoiceMessage);

private:
    std::uint8_t kind_;
    const char* noChoiceMessage_;
};

class CDlgLineStyle : public CStyleListDialog {
public:
    explicit CDlgLineStyle(QWidget* parent = nullptr);
};

class CDlgAreaStyle : public CStyleListDialog {
public:
    explicit CDlgAreaStyle(QWidget* parent = nullptr);
};

}  // namespace Tavrik
