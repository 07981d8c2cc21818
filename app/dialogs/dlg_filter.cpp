// The object-class filter dialog; see dlg_filter.h.
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_filter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>


#include "app/dialogs/class_list_view.h"
#include "platform/widgets/message_box.h"
#include "store/config_db.h"

namespace Tavrik {

CDlgFilter::CDlgFilter(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text("物标过滤条件设置"));
    auto* layout = new QGridLayout(this);
    keywordEdit = new QLineEdit(this);
    classList = MakeClassListView(this);
    pointBox = new QCheckBox(Text("过滤点"), this);
    lineBox = new QCheckBox(Text("过滤线"), this);
    areaBox = new QCheckBox(Text("过滤面"), this);
    addButton = new QPushButton(Text(">>"), this);
    removeButton = new QPushButton(Text("<<"), this);
    entryList = new QListWidget(this);
    auto* closeButton = new QPushButton(Text("关闭"), this);

    layout->addWidget(new QLabel(Text("物标关键词搜索："), this), 0, 0);
    layout->addWidget(keywordEdit, 1, 0);
    layout->addWidget(classList, 2, 0, 6, 1);
    layout->addWidget(pointBox, 2, 1);
    layout->addWidget(lineBox, 3, 1);
    layout->addWidget(areaBox, 4, 1);
    layout->addWidget(addButton, 5, 1);
    layout->addWidget(removeButton, 6, 1);
    layout->addWidget(new QLabel(Text("过滤物标："), this), 0, 2);
    layout->addWidget(entryList, 1, 2, 7, 1);
    layout->addWidget(closeButton, 8, 2, Qt::AlignRight);

    connect(keywordEdit, &QLineEdit::textChanged, this, [this] { OnKeywordChanged(); });
    // A double click takes the same path as the >> button, including the geometry check and the
    // overwrite question.
    connect(classList, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(addButton, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { OnRemove(); });
    // Closing counts as a rejection but loses nothing, because each add and remove has already
    // been stored.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgFilter::OnInitDialog()
{
    // Copies the opener's presets into the boxes, so changing the three members after this call
    // has no effect on them.
    pointBox->setChecked(filterPoints);
    lineBox->setChecked(filterLines);
    areaBox->setChecked(filterAreas);
    FillClassList(keywordEdit->text().toStdString());
    entries_ = ObjectFilterEntries::Parse(g_configDb.GetConfigText(kObjectFilterKey));
    ShowEntries();
}

void CDlgFilter::FillClassList(const std::string& keyword)
{
    FillClassListView(*classList, ClassRowsMatching(keyword));
}

void CDlgFilter::OnKeywordChanged() { FillClassList(keywordEdit->text().toStdString()); }

void CDlgFilter::ShowEntries()
{
    // The list is rebuilt in the order of the elements, so list row n is element n. OnRemove
    // relies on this when it uses the row as an index.
    entryList->clear();
    for (const nlohmann::json& element : entries_.elements) entryList->addItem(QString::fromStdU16String(FilterEntryText(element)));
}

void CDlgFilter::Store() { g_configDb.SetConfigText(kObjectFilterKey, entries_.Text()); }

void CDlgFilter::OnAdd()
{
    // The order is points, lines, areas: with only points and areas ticked this is {1, 0, 1}.
    const std::array<int, 3> geometry = {pointBox->isChecked() ? 1 : 0, lineBox->isChecked() ? 1 : 0,
                                         areaBox->isChecked() ? 1 : 0};
    // The value-initialised array is all zeros, meaning no box is ticked; such an entry would
    // filter nothing.
    if (geometry == std::array<int, 3>{}) {
        ShowMessage(this, kFilterNeedsGeometry);
        return;
    }
    const std::vector<ClassListRow> selected = SelectedClassRows(*classList);
    if (selected.empty()) return;
    for (const ClassListRow& row : selected) {
        // A negative result means the class has no entry yet, and then no question is asked. Put
        // receives the result in both cases and returns the row to mark.
        const std::int32_t existing = entries_.Find(row.acronym);
        // Answering no skips only this class; the remaining selected ones are still handled.
        if (existing >= 0 && !AskYesNo(this, FormatOneName(kFilterOverwriteFormat, row.acronym))) continue;
        const std::int32_t position = entries_.Put(existing, MakeFilterElement(row.acronym, geometry));
        // Refreshed inside the loop so that the row exists before it is marked, and so that a
        // question about the next class appears over an up-to-date list.
        ShowEntries();
        entryList->setCurrentRow(position);
    }
    // One write covers all classes added by this click.
    Store();
}

void CDlgFilter::OnRemove()
{
    const int position = entryList->currentRow();
    // Qt can keep a current row that is not selected, so both are tested; without this, << could
    // delete an entry the user sees unmarked.
    if (position < 0 || !entryList->item(position)->isSelected()) return;
    entries_.Erase(position);
    Store();
    // Reading the entries back from their own text makes the list show what the dialog would load
    // from the stored value next time.
    entries_ = ObjectFilterEntries::Parse(entries_.Text());
    ShowEntries();
    // Marks the last entry, so repeated clicks on << go on removing from the end until the list is
    // empty.
    if (entryList->count() > 0) entryList->setCurrentRow(entryList->count() - 1);
}

}  // namespace Tavrik
