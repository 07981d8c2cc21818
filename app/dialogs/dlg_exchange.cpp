/*
 * Offers one button per import kind and ends with the picked kind in choice, leaving the import
 * itself to the opener.
 */
#include "app/dialogs/dlg_exchange.h"

#include <QPushButton>
#include <QVBoxLayout>

CDlgExchange::CDlgExchange(QWidget* parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("116"));
    setWindowTitle(QStringLiteral("数据导入"));
    auto* layout = new QVBoxLayout(this);
    // Creates, registers and wires a button in one step; returning it lets the first call make its
    // button the default.
    const auto addButton = [this, layout](int id, const QString& caption, std::function<void()> command) {
        auto* button = new QPushButton(caption, this);
        layout->addWidget(button);
        AddControl(id, button);
        MapCommand(id, std::move(command));
        return button;
    };
    addButton(kShapefile, QStringLiteral("导入Shape"), [this] { Choose(kExchangeShapefile); })->setDefault(true);
    addButton(kAutoCad, QStringLiteral("导入AutoCAD"), [this] { Choose(kExchangeAutoCad); });
    addButton(kEnc, QStringLiteral("导入ENC海图"), [this] { Choose(kExchangeS57); });
    addButton(kCancel, QStringLiteral("取消"), [this] { OnCancel(); });
}

void CDlgExchange::Choose(std::int32_t kind)
{
    // Set before the dialog ends, so the opener finds the kind as soon as it sees IDOK.
    choice = kind;
    EndDialog(Tavrik::IDOK);
}
