/*
 * Builds the notice dialog and checks what was typed before it may close. The constructor
 * registers each input widget under its control id, and the later steps reach the widgets through
 * those ids. DoDataExchange ties the ids to the public members, so the opener reads name, content
 * and drawTool after the dialog ends with IDOK. The area mode must be known before the dialog is
 * initialised, since it decides there whether the drawing tools show.
 */
#include "app/dialogs/dlg_announce.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialogs/dialog_text.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

CDlgAnnounce::CDlgAnnounce(QWidget* parent, std::int32_t mode) : DialogBase(parent), areaMode(mode)
{
    setWindowTitle(QStringLiteral("通告"));
    auto* form = new QFormLayout(this);
    auto* nameEdit = new QLineEdit(this);
    auto* contentEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("通告名称"), nameEdit);
    form->addRow(QStringLiteral("通告内容"), contentEdit);
    auto* toolLabel = new QLabel(QStringLiteral("绘制工具："), this);
    auto* tools = new QHBoxLayout;
    auto* polygon = new QRadioButton(QStringLiteral("多边形"), this);
    auto* rectangle = new QRadioButton(QStringLiteral("矩形"), this);
    auto* circle = new QRadioButton(QStringLiteral("圆形"), this);
    for (QRadioButton* radio : {polygon, rectangle, circle}) tools->addWidget(radio);
    form->addRow(toolLabel, tools);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    AddControl(kNameEdit, nameEdit);
    AddControl(kContentEdit, contentEdit);
    AddControl(kToolLabel, toolLabel);
    AddControl(kPolygonRadio, polygon, true);
    AddControl(kRectangleRadio, rectangle);
    AddControl(kCircleRadio, circle);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgAnnounce::DoDataExchange(DataExchange& exchange)
{
    exchange.Text(kContentEdit, content);
    exchange.Text(kNameEdit, name);
    // The group is addressed by its first button; the value counts from there in the order of
    // DrawTool, so circle is 2.
    exchange.RadioGroup(kPolygonRadio, drawTool);
}

bool CDlgAnnounce::OnInitDialog()
{
    // In mode 0 the radios are hidden, not removed, so their ids stay registered for the data
    // exchange.
    for (int id : {kPolygonRadio, kRectangleRadio, kCircleRadio, kToolLabel})
        if (QWidget* control = GetDlgItem(id)) control->setVisible(areaMode != 0);
    const bool done = DialogBase::OnInitDialog();
    if (QWidget* nameEdit = GetDlgItem(kNameEdit)) nameEdit->setFocus();
    return done;
}

void CDlgAnnounce::OnOK()
{
    // The checks below read the members, not the widgets, so the exchange has to run first.
    if (!UpdateData(true)) return;
    if (IsBlank(name)) {
        ShowMessage(this, "通告名称不允许为空！");
        // Returning without EndDialog keeps the dialog open with the typed text in place.
        return;
    }
    if (IsBlank(content)) {
        ShowMessage(this, "通告内容不允许为空！");
        return;
    }
    EndDialog(IDOK);
}

}  // namespace Tavrik
