#include "app/dialogs/dlg_exchange.h"

#include <QPushButton>
#include <QVBoxLayout>

CDlgExchange::CDlgExchange(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("116"));
    setWindowTitle(QStringLiteral("数据导入"));
    auto* layout = new QVBoxLayout(this);
    const auto addButton = [this, layout](const char* id, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(id));
        layout->addWidget(button);
        return button;
    };
    QPushButton* shape = addButton("1099", QStringLiteral("导入Shape"));
    shape->setDefault(true);
    QPushButton* autoCad = addButton("1100", QStringLiteral("导入AutoCAD"));
    QPushButton* enc = addButton("3", QStringLiteral("导入ENC海图"));
    QPushButton* cancel = addButton("1065", QStringLiteral("取消"));
    connect(shape, &QPushButton::clicked, this, [this] { Choose(kExchangeShapefile); });
    connect(autoCad, &QPushButton::clicked, this, [this] { Choose(kExchangeAutoCad); });
    connect(enc, &QPushButton::clicked, this, [this] { Choose(kExchangeS57); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        choice = kExchangeNone;
        reject();
    });
}

void CDlgExchange::Choose(std::int32_t kind)
{
    choice = kind;
    accept();
}
