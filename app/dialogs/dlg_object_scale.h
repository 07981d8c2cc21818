// CDlgObjectScale: the per-class display-scale dialog ("物标显示比例设置"). The rules of
// global.smc are read afresh before every change and written whole after it; the session is told
// of the change before the file is written, and a change it refuses writes nothing. What a rule
// is and how rules are added and removed is the editing library's (object_scale_edit.h).
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "editing/object_scale_edit.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace Tavrik {

class Chart;

class CDlgObjectScale : public QDialog {
public:
    // `chart` gives the current scale (may be null); `preselect` the class codes whose rows start
    // selected (may be null; not owned).
    CDlgObjectScale(QWidget* parent, Chart* chart, const std::vector<std::int32_t>* preselect);

    // Fills both lists; the opener calls it before exec.
    void OnInitDialog();
    void OnKeywordChanged();
    void OnAdd();
    void OnRemove();
    void OnCurrentScale();

    QLineEdit* keywordEdit = nullptr;   // 1068
    QTreeWidget* classList = nullptr;   // 1081
    QCheckBox* pointBox = nullptr;      // 1077
    QCheckBox* lineBox = nullptr;       // 1078
    QCheckBox* areaBox = nullptr;       // 1079
    QLineEdit* scaleEdit = nullptr;     // 1082
    QPushButton* currentScaleButton = nullptr;  // 1065
    QPushButton* addButton = nullptr;   // 1080
    QPushButton* removeButton = nullptr;  // 4
    QTreeWidget* ruleList = nullptr;    // 1083

private:
    // The scale box as a denominator; shows the data-exchange message and keeps the previous
    // value when the text is not a number within int32.
    std::int32_t ReadScale();
    std::string TablePath() const;
    void ShowRules(const ObjectScaleTable& table);
    // Writes the table through the save step and reports a refusal.
    void Save(const ObjectScaleTable& table);

    Chart* chart_;
    const std::vector<std::int32_t>* preselect_;
    std::int32_t scale_ = 0;
};

}  // namespace Tavrik
