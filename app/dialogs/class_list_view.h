// The dictionary's class list as the filter and display-scale dialogs show it: a two-column
// report of acronyms and Chinese descriptions, filled from ClassRowsMatching.
#pragma once

#include <string>
#include <vector>

#include "editing/class_list.h"

class QTreeWidget;
class QWidget;

namespace Tavrik {

// A report list with the columns "物标" and "中文描述", grid lines and full-row selection of
// several rows.
QTreeWidget* MakeClassListView(QWidget* parent);
// Replaces the rows by `rows` and sizes the columns to their contents and headers.
void FillClassListView(QTreeWidget& list, const std::vector<ClassListRow>& rows);
// The selected rows in list order, as the dictionary's rows.
std::vector<ClassListRow> SelectedClassRows(const QTreeWidget& list);
// Sizes every column to the larger of its content and its header.
void FitColumns(QTreeWidget& list);

}  // namespace Tavrik
