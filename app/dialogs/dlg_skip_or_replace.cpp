#include "app/dialogs/dlg_skip_or_replace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgSkipOrReplace::CDlgSkipOrReplace(const std::string& message, QWidget* parent)
    : QDialog(parent), applyToAllBox_(new QCheckBox(QStringLiteral("全部应用"), this))
{
    setObjectName(QStringLiteral("134"));
    setWindowTitle(QStringLiteral("跳过或替换海图"));
    auto* text = new QLabel(QString::fromStdString(message), this);
    text->setObjectName(QStringLiteral("1011"));
    applyToAllBox_->setObjectName(QStringLiteral("1008"));
    auto* skip = new QPushButton(QStringLiteral("跳过"), this);
    skip->setObjectName(QStringLiteral("1009"));
    auto* stop = new QPushButton(QStringLiteral("停止"), this);
    stop->setObjectName(QStringLiteral("3"));
    auto* replace = new QPushButton(QStringLiteral("替换"), this);
    replace->setObjectName(QStringLiteral("1010"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(applyToAllBox_);
    buttons->addStretch();
    buttons->addWidget(skip);
    buttons->addWidget(stop);
    buttons->addWidget(replace);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);

    connect(skip, &QPushButton::clicked, this, [this] { Choose(Tavrik::SkipOrReplace::Skip); });
    connect(stop, &QPushButton::clicked, this, [this] { Choose(Tavrik::SkipOrReplace::Stop); });
    connect(replace, &QPushButton::clicked, this, [this] { Choose(Tavrik::SkipOrReplace::Replace); });
}

void CDlgSkipOrReplace::Choose(Tavrik::SkipOrReplace answer)
{
    applyToAll = applyToAllBox_->isChecked() ? 1 : 0;
    choice = answer;
    accept();
}
