// CDlgIdentify: the modeless identify dialog ("物标信息"). It shows the result of an identify
// query: the message, the list of found objects each followed by its attributes, the value of
// the selected row, and four commands on the selected objects (object-class filter, display
// scales of their classes, conversion into corrections, hiding or showing them).
//
// The chart window owns the one dialog and the hit list it shows; closing the dialog only hides
// it and ends the query. The decisions live in the editing library (identify_query.h,
// identify_selection.h, hidden_object_edit.h); the dialog shows them and runs the commands.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"

class HiddenObjectEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Tavrik {

class Chart;
class CIdentifyView;

class CDlgIdentify : public QDialog {
public:
    // Brings "ObjectFilter" into shape (the default classes written when absent, missing ones
    // appended). `chart` is centred on the selected objects and redrawn.
    CDlgIdentify(QWidget* parent, Chart& chart);
    ~CDlgIdentify() override;

    // Shows the rows of the hits (the chart window's list, which must outlive the query) and of
    // the hidden objects recorded inside `rect` (world centimetres).
    void QueryObjects(std::vector<IdentifyHit>* hits, const IntRect& rect);

    void OnRowSelected(std::int32_t row);
    void OnFilter();
    void OnDisplayScale();
    // Turns each selected found object once into corrections, asking for its style.
    void OnConvertToCorrections();
    void OnHideShow();
    // Both take the hit indexes of the selected rows; true when the change was saved.
    bool HideObjects(const std::set<std::int32_t>& hitIndexes);
    bool ShowObjects(const std::set<std::int32_t>& hitIndexes);

    // Close (button 2, Esc): ends the query, empties the hits and the highlight, hides.
    void reject() override;

    // The chart window's part of ending the query (identify mode off); set by the chart window.
    std::function<void()> onQueryEnded;

    const std::vector<IdentifyRow>& Rows() const noexcept { return rows_; }
    CIdentifyView* ListView() noexcept { return view_; }

    QLabel* messageLabel = nullptr;       // 1073
    QLineEdit* valueEdit = nullptr;       // 1068
    QPushButton* filterButton = nullptr;  // 3
    QPushButton* scaleButton = nullptr;   // 4
    QPushButton* convertButton = nullptr;  // 5
    QPushButton* hideButton = nullptr;    // 1065

private:
    // The edit guards, then global.ftb into `edit`; false (with the message shown) when refused.
    bool LoadHiddenTable(HiddenObjectEdit& edit);
    void EnableCommands(bool enabled);
    // The list's copy of the rows follows the dialog's; the selection is pruned to them.
    void ReloadList();
    void PublishHighlight(std::vector<IdentifyRow> rows);
    void CentreOn(const IntRect& bounds);
    void CentreOn(const IntPoint& point);

    Chart& chart_;
    CIdentifyView* view_ = nullptr;
    std::vector<IdentifyHit>* hits_ = nullptr;
    std::vector<IdentifyRow> rows_;
    std::vector<IdentifyRow> highlightRows_;
};

}  // namespace Tavrik
