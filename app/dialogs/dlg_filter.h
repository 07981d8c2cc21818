// CDlgFilter: the object-class filter dialog ("物标过滤条件设置"). The user picks classes from
// the dictionary (with a keyword search) and the geometry kinds the identify results leave out;
// every add and remove writes "ObjectFilter" at once. What the entries mean and how they are
// written is the editing library's (object_filter.h); this dialog only shows and edits them.
#pragma once

#include <QDialog>

#include "editing/object_filter.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace Tavrik {

class CDlgFilter : public QDialog {
public:
    explicit CDlgFilter(QWidget* parent = nullptr);

    // The geometry switches the opener presets (points, lines, areas) and the keyword.
    bool filterPoints = true;
    bool filterLines = true;
    bool filterAreas = true;

    // Builds the lists from the dictionary and the stored value; the opener calls it before exec.
    void OnInitDialog();
    void OnKeywordChanged();
    void OnAdd();
    void OnRemove();

    QLineEdit* keywordEdit = nullptr;   // 1068
    QTreeWidget* classList = nullptr;   // 1081
    QCheckBox* pointBox = nullptr;      // 1077
    QCheckBox* lineBox = nullptr;       // 1078
    QCheckBox* areaBox = nullptr;       // 1079
    QPushButton* addButton = nullptr;   // 1080
    QPushButton* removeButton = nullptr;  // 4
    QListWidget* entryList = nullptr;   // 1076

private:
    void FillClassList(const std::string& keyword);
    void ShowEntries();
    void Store();

    ObjectFilterEntries entries_;
};

}  // namespace Tavrik
