// The display-scale dialog; see dlg_object_scale.h.
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_object_scale.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <mutex>

#include "app/dialogs/class_list_view.h"
#include "app/dialogs/global_table_report.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {

namespace {

constexpr int kCodeRole = Qt::UserRole;

}  // namespace

CDlgObjectScale::CDlgObjectScale(QWidget* parent, Chart* chart, const std::vector<std::int32_t>* preselect)
    : QDialog(parent), chart_(chart), preselect_(preselect)
{
    setWindowTitle(Text("物标显示比例设置"));
    auto* layout = new QGridLayout(this);
    keywordEdit = new QLineEdit(this);
    classList = MakeClassListView(this);
    pointBox = new QCheckBox(Text("点"), this);
    lineBox = new QCheckBox(Text("线"), this);
    areaBox = new QCheckBox(Text("面"), this);
    scaleEdit = new QLineEdit(Text("0"), this);
    currentScaleButton = new QPushButton(Text("当前比例尺"), this);
    addButton = new QPushButton(Text(">>"), this);
    removeButton = new QPushButton(Text("<<"), this);
    ruleList = new QTreeWidget(this);
    ruleList->setColumnCount(4);
    ruleList->setHeaderLabels({Text("物标"), Text("中文描述"), Text("几何类型"), Text("显示比例尺")});
    ruleList->setRootIsDecorated(false);
    ruleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* closeButton = new QPushButton(Text("关闭"), this);
    for (QCheckBox* box : {pointBox, lineBox, areaBox}) box->setChecked(true);

    layout->addWidget(new QLabel(Text("物标关键词搜索："), this), 0, 0);
    layout->addWidget(keywordEdit, 1, 0);
    layout->addWidget(classList, 2, 0, 8, 1);
    layout->addWidget(pointBox, 2, 1);
    layout->addWidget(lineBox, 3, 1);
    layout->addWidget(areaBox, 4, 1);
    layout->addWidget(new QLabel(Text("显示比例 1："), this), 5, 1);
    layout->addWidget(scaleEdit, 6, 1);
    layout->addWidget(currentScaleButton, 7, 1);
    layout->addWidget(addButton, 8, 1);
    layout->addWidget(removeButton, 9, 1);
    layout->addWidget(new QLabel(Text("已设置物标："), this), 0, 2);
    layout->addWidget(ruleList, 1, 2, 9, 1);
    layout->addWidget(closeButton, 10, 2, Qt::AlignRight);

    connect(keywordEdit, &QLineEdit::textChanged, this, [this] { OnKeywordChanged(); });
    connect(classList, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(addButton, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(currentScaleButton, &QPushButton::clicked, this, [this] { OnCurrentScale(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::string CDlgObjectScale::TablePath() const
{
    return WorkspaceSession::Instance().LocalPath(ObjectScaleTable::kFileName);
}

void CDlgObjectScale::OnInitDialog()
{
    FillClassListView(*classList, DictionaryClassRows());
    QTreeWidgetItem* first = nullptr;
    if (preselect_ != nullptr) {
        for (int i = 0; i < classList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = classList->topLevelItem(i);
            const std::int32_t code = item->data(0, kCodeRole).toInt();
            if (std::find(preselect_->begin(), preselect_->end(), code) == preselect_->end()) continue;
            item->setSelected(true);
            if (first == nullptr) first = item;
        }
    }
    if (first != nullptr) {
        classList->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
        classList->scrollToItem(first);
        classList->setFocus();
    }
    ObjectScaleTable table;
    if (!LoadScaleTable(TablePath(), table)) ShowMessage(this, kScaleTableUnreadable);
    ShowRules(table);
}

void CDlgObjectScale::OnKeywordChanged()
{
    ReadScale();
    FillClassListView(*classList, ClassRowsMatching(keywordEdit->text().toStdString()));
}

std::int32_t CDlgObjectScale::ReadScale()
{
    const std::optional<std::int32_t> scale = ParseScaleDenominator(scaleEdit->text().trimmed().toStdString());
    if (scale) {
        scale_ = *scale;
    } else {
        ShowMessage(this, kScaleNotANumber);
    }
    return scale_;
}

void CDlgObjectScale::ShowRules(const ObjectScaleTable& table)
{
    ruleList->clear();
    for (const ScaleRuleRow& row : ScaleRuleRows(table)) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(row.acronym), QString::fromStdString(row.chinese),
                                          QString::fromStdString(row.geometryText),
                                          QString::fromStdString(row.scaleText)});
        item->setData(0, kCodeRole, row.classCode);
        ruleList->addTopLevelItem(item);
    }
    FitColumns(*ruleList);
}

void CDlgObjectScale::Save(const ObjectScaleTable& table)
{
    SaveGlobalTableAndRedraw(this, ObjectScaleTable::kFileName, table.Bytes());
    // The list shows what the file holds now, whether or not this change reached it.
    ObjectScaleTable saved;
    LoadScaleTable(TablePath(), saved);
    ShowRules(saved);
}

void CDlgObjectScale::OnAdd()
{
    const std::int32_t scale = ReadScale();
    const bool geometries[3] = {pointBox->isChecked(), lineBox->isChecked(), areaBox->isChecked()};
    if (!geometries[0] && !geometries[1] && !geometries[2]) {
        ShowMessage(this, kScaleNeedsGeometry);
        return;
    }
    if (scale == 0) {
        ShowMessage(this, kScaleMissing);
        return;
    }
    ObjectScaleTable table;
    if (!LoadScaleTable(TablePath(), table)) {
        ShowMessage(this, kScaleTableUnreadable);
        return;
    }
    const std::vector<ClassListRow> selected = SelectedClassRows(*classList);
    if (selected.empty()) return;
    AddScaleRules(table, selected, geometries, scale, [this](const std::string& description) {
        return AskYesNo(this, FormatOneName(kScaleOverwriteFormat, description));
    });
    Save(table);
}

void CDlgObjectScale::OnRemove()
{
    std::vector<ScaleRuleRow> selected;
    for (int i = 0; i < ruleList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ruleList->topLevelItem(i);
        if (!item->isSelected()) continue;
        ScaleRuleRow row;
        row.classCode = item->data(0, kCodeRole).toInt();
        row.geometryText = item->text(2).toStdString();
        selected.push_back(std::move(row));
    }
    if (selected.empty()) return;
    ObjectScaleTable table;
    if (!LoadScaleTable(TablePath(), table)) {
        ShowMessage(this, kScaleTableUnreadable);
        return;
    }
    RemoveScaleRules(table, selected);
    Save(table);
}

void CDlgObjectScale::OnCurrentScale()
{
    if (chart_ == nullptr) return;
    double pixelsPerMetre = 0;
    {
        const std::lock_guard<std::mutex> lock(g_renderMutex);
        pixelsPerMetre = chart_->transform.resolution;
    }
    scale_ = CurrentScaleDenominator(g_pixelSizeMm, pixelsPerMetre);
    scaleEdit->setText(QString::number(scale_));
}

}  // namespace Tavrik
