// The style pickers; see dlg_style_pickers.h.
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_style_pickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialogs/style_lists.h"
#include "core/code_page.h"
#include "editing/identify_convert.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

namespace {

// The data-exchange message of a number outside its range.
constexpr char kFontSizeRange[] = "请输入一个介于 8 和 72 之间的数字。";
// The limits are those of a signed byte, the type accept() casts the offsets to.
constexpr char kOffsetRange[] = "请输入一个介于 -128 和 127 之间的整数。";

// The combo items and the S-52 justification codes they stand for.
constexpr std::int32_t kHAlignCodes[] = {3, 1, 2};  // left, centre, right
constexpr std::int32_t kVAlignCodes[] = {3, 2, 1};  // top, middle, bottom

// Inverse of the code tables above: code 2 gives item 2, and kHAlignCodes[2] is 2 again. An
// unknown code shows left here and middle in VAlignItem.
int HAlignItem(std::int32_t code) { return code == 1 ? 1 : code == 2 ? 2 : 0; }
int VAlignItem(std::int32_t code) { return code == 3 ? 0 : code == 1 ? 2 : 1; }

// Row of the first entry with this name, or -1 for no selection when the name is empty, the kind
// has no list or nothing matches. Null entries are skipped but still counted, so the result stays
// an index into the list.
std::int32_t FirstNamed(std::uint8_t kind, const std::string& name)
{
    const CompositeStyleList* styles = StylesOfKind(kind);
    if (styles == nullptr || name.empty()) return -1;
    for (std::size_t i = 0; i < styles->entries.size(); ++i) {
        if (styles->entries[i] != nullptr && styles->entries[i]->name == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Checks the index before use because -1 stands for no selection; the entry itself may also be
// null. The pointer is borrowed from the list, which must keep the entry for as long as the caller
// uses it.
const CompositeStyle* Chosen(std::uint8_t kind, std::int32_t index)
{
    const CompositeStyleList* styles = StylesOfKind(kind);
    if (styles == nullptr || index < 0 || static_cast<std::size_t>(index) >= styles->entries.size()) return nullptr;
    return styles->entries[static_cast<std::size_t>(index)].get();
}

QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // accept is virtual, so the signal reaches the picker's own override and its checks, not just
    // QDialog::accept.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

CDlgPointStyle::CDlgPointStyle(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text("点样式"));
    labelStyle.Reset();
    auto* layout = new QVBoxLayout(this);
    auto* symbols = new QGroupBox(Text("符号"), this);
    auto* symbolLayout = new QVBoxLayout(symbols);
    styleView = new CPointStyleView(symbols);
    styleView->setMinimumSize(400, 300);
    styleNameEdit = new QLineEdit(symbols);
    styleNameEdit->setReadOnly(true);
    symbolLayout->addWidget(styleView, 1);
    symbolLayout->addWidget(styleNameEdit);
    auto* label = new QGroupBox(Text("标注"), this);
    auto* grid = new QGridLayout(label);
    labelTextEdit = new QLineEdit(label);
    fontSizeEdit = new QLineEdit(label);
    boldBox = new QCheckBox(Text("粗体"), label);
    italicBox = new QCheckBox(Text("斜体"), label);
    xOffsetEdit = new QLineEdit(label);
    yOffsetEdit = new QLineEdit(label);
    hAlignBox = new QComboBox(label);
    hAlignBox->addItems({Text("左对齐"), Text("居中对齐"), Text("右对齐")});
    vAlignBox = new QComboBox(label);
    vAlignBox->addItems({Text("上对齐"), Text("中间对齐"), Text("下对齐")});
    grid->addWidget(new QLabel(Text("标注文本"), label), 0, 0);
    grid->addWidget(labelTextEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(Text("字体大小"), label), 1, 0);
    grid->addWidget(fontSizeEdit, 1, 1);
    grid->addWidget(boldBox, 1, 2);
    grid->addWidget(italicBox, 1, 3);
    grid->addWidget(new QLabel(Text("x方向偏移"), label), 2, 0);
    grid->addWidget(xOffsetEdit, 2, 1);
    grid->addWidget(new QLabel(Text("y方向偏移"), label), 2, 2);
    grid->addWidget(yOffsetEdit, 2, 3);
    grid->addWidget(new QLabel(Text("水平对齐"), label), 3, 0);
    grid->addWidget(hAlignBox, 3, 1);
    grid->addWidget(new QLabel(Text("垂直对齐"), label), 3, 2);
    grid->addWidget(vAlignBox, 3, 3);
    layout->addWidget(symbols, 1);
    layout->addWidget(label);
    layout->addWidget(OkCancel(this));
    // The list has to exist before its callback is set. The callback copies the style name to the
    // read-only edit; the choice itself stays in the list's `selectedIndex`, which accept() reads.
    styleView->CreateList();
    styleView->List()->onChosen = [this](std::int32_t index) {
        if (const CompositeStyle* style = Chosen(1, index)) styleNameEdit->setText(QString::fromStdString(style->name));
    };
}

// Called by hand, as QDialog has no such hook: presets set after it do not reach the controls.
void CDlgPointStyle::OnInitDialog()
{
    labelTextEdit->setText(QString::fromStdString(labelStyle.text));
    fontSizeEdit->setText(QString::number(static_cast<double>(labelStyle.fontSize)));
    boldBox->setChecked(labelStyle.bold);
    italicBox->setChecked(labelStyle.italic);
    hAlignBox->setCurrentIndex(HAlignItem(labelStyle.hAlign));
    vAlignBox->setCurrentIndex(VAlignItem(labelStyle.vAlign));
    xOffsetEdit->setText(QString::number(labelStyle.xOffset));
    yOffsetEdit->setText(QString::number(labelStyle.yOffset));
    styleView->List()->Model().selectedIndex = FirstNamed(1, presetName);
}

// Checks size, then offsets, then symbol, each with its own message; a failed check returns
// without QDialog::accept, which keeps the dialog open. `labelStyle` is already rewritten when the
// symbol check fails, so read it after acceptance.
void CDlgPointStyle::accept()
{
    bool ok = false;
    const double fontSize = fontSizeEdit->text().trimmed().toDouble(&ok);
    if (!ok || fontSize < 8 || fontSize > 72) {
        ShowMessage(this, kFontSizeRange);
        return;
    }
    bool xOk = false, yOk = false;
    const int x = xOffsetEdit->text().trimmed().toInt(&xOk);
    const int y = yOffsetEdit->text().trimmed().toInt(&yOk);
    // The range check must precede the casts below: 200 in a signed byte would turn into -56.
    if (!xOk || !yOk || x < -128 || x > 127 || y < -128 || y > 127) {
        ShowMessage(this, kOffsetRange);
        return;
    }
    labelStyle.text = labelTextEdit->text().toStdString();
    labelStyle.fontSize = static_cast<float>(fontSize);
    labelStyle.bold = boldBox->isChecked();
    labelStyle.italic = italicBox->isChecked();
    // A box without a selection reports -1, which must not index the table; the fallbacks are left
    // and middle, as in HAlignItem and VAlignItem.
    labelStyle.hAlign = kHAlignCodes[std::max(hAlignBox->currentIndex(), 0)];
    labelStyle.vAlign = kVAlignCodes[vAlignBox->currentIndex() < 0 ? 1 : vAlignBox->currentIndex()];
    labelStyle.xOffset = static_cast<std::int8_t>(x);
    labelStyle.yOffset = static_cast<std::int8_t>(y);
    chosenStyle = Chosen(1, styleView->List()->Model().selectedIndex);
    if (chosenStyle == nullptr) {
        ShowMessage(this, kChooseSymbol);
        return;
    }
    QDialog::accept();
}

// The message pointer is kept, not copied, so its text must outlive the dialog. `kind` picks the
// list to show and is kept for the lookups in OnInitDialog and accept.
CStyleListDialog::CStyleListDialog(QWidget* parent, std::uint8_t kind, const char* caption, const char* noChoiceMessage)
    : QDialog(parent), kind_(kind), noChoiceMessage_(noChoiceMessage)
{
    setWindowTitle(Text(caption));
    auto* layout = new QVBoxLayout(this);
    symbolView = new CSymbolView(this);
    symbolView->setMinimumSize(360, 320);
    layout->addWidget(symbolView, 1);
    layout->addWidget(OkCancel(this));
    symbolView->CreateList(kind);
}

void CStyleListDialog::OnInitDialog() { symbolView->List()->Model().selectedIndex = FirstNamed(kind_, presetName); }

// A null result covers both no selection and an index that does not fit the list; `chosenStyle` is
// then null too and the dialog stays open.
void CStyleListDialog::accept()
{
    chosenStyle = Chosen(kind_, symbolView->List()->Model().selectedIndex);
    if (chosenStyle == nullptr) {
        ShowMessage(this, noChoiceMessage_);
        return;
    }
    QDialog::accept();
}

// Kind 2 is the line list and 3 the area list; the point picker uses 1. The base class passes the
// same number to the view and the lookups.
CDlgLineStyle::CDlgLineStyle(QWidget* parent) : CStyleListDialog(parent, 2, "线样式", kChooseLineStyle) {}

CDlgAreaStyle::CDlgAreaStyle(QWidget* parent) : CStyleListDialog(parent, 3, "面样式", kChooseAreaStyle) {}

}  // namespace Tavrik
