// The class list of the filter and display-scale dialogs; see class_list_view.h.
#include "app/dialogs/class_list_view.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace Tavrik {

namespace {
// Column 0 carries the class code under this role, so SelectedClassRows can return it although no
// column shows it.
constexpr int kCodeRole = Qt::UserRole;
}

QTreeWidget* MakeClassListView(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderLabels({QString::fromUtf8("物标"), QString::fromUtf8("中文描述")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Starting widths only; FillClassListView replaces them through FitColumns.
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 130);
    return list;
}

void FitColumns(QTreeWidget& list)
{
    list.setUpdatesEnabled(false);
    for (int column = 0; column < list.columnCount(); ++column) {
        list.resizeColumnToContents(column);
        // The wider of content and header wins: 60 against 75 gives 75. Updates are off during the
        // loop so that the columns do not resize visibly one by one.
        list.setColumnWidth(column, std::max(list.columnWidth(column), list.header()->sectionSizeHint(column)));
    }
    list.setUpdatesEnabled(true);
}

void FillClassListView(QTreeWidget& list, const std::vector<ClassListRow>& rows)
{
    // clear() deletes the old items. The new ones are made without a parent and belong to the list
    // once they are added together below.
    list.clear();
    QList<QTreeWidgetItem*> items;
    for (const ClassListRow& row : rows) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(row.acronym), QString::fromStdString(row.chinese)});
        item->setData(0, kCodeRole, row.code);
        items.push_back(item);
    }
    list.addTopLevelItems(items);
    FitColumns(list);
}

std::vector<ClassListRow> SelectedClassRows(const QTreeWidget& list)
{
    std::vector<ClassListRow> rows;
    // Walking the rows from the top makes the result independent of the order in which they were
    // clicked.
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        if (!item->isSelected()) continue;
        rows.push_back({item->data(0, kCodeRole).toInt(), item->text(0).toStdString(), item->text(1).toStdString()});
    }
    return rows;
}

}  // namespace Tavrik
