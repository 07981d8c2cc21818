/*
 * Builds the form for three whole numbers and ties each edit to its member by control id. The
 * caller presets the members, and DoDataExchange moves them to the edits and back, applying the
 * ranges.
 */
#include "app/dialogs/dlg_input.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

#include "platform/widgets/data_exchange.h"

namespace Tavrik {

CDlgInput::CDlgInput(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("抽稀距离设置"));
    auto* grid = new QGridLayout(this);
    auto* distanceEdit = new QLineEdit(this);
    auto* firstEdit = new QLineEdit(this);
    auto* secondEdit = new QLineEdit(this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("抽稀距离"), this), 0, 0);
    grid->addWidget(distanceEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("米"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("最小比例尺 1:"), this), 1, 0);
    grid->addWidget(firstEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("最大比例尺 1:"), this), 2, 0);
    grid->addWidget(secondEdit, 2, 1);
    grid->addWidget(ok, 3, 1);
    grid->addWidget(cancel, 3, 2);
    AddControl(kDistanceEdit, distanceEdit);
    AddControl(kFirstScaleEdit, firstEdit);
    AddControl(kSecondScaleEdit, secondEdit);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgInput::DoDataExchange(DataExchange& exchange)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    // Metres, both ends included: 0 and 10000 pass, 10001 is refused.
    exchange.Integer(kDistanceEdit, distance, 0, 10000);
    // A scale denominator has to be at least 1, with no upper bound but that of int. Both members
    // start at 0, below that minimum, so OK is refused until the caller or the user has given them
    // a value.
    exchange.Integer(kFirstScaleEdit, firstScale, 1, kLargest);
    exchange.Integer(kSecondScaleEdit, secondScale, 1, kLargest);
}

}  // namespace Tavrik
