// The coordinate editor; see dlg_obj_editor.h.
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_obj_editor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/coord_list.h"
#include "core/code_page.h"
#include "editing/coordinate_edit.h"
#include "editing/vertex_snap_index.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/vertex_list_gpx.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"
#include "store/chart_library.h"

namespace Tavrik {

CDlgObjEditor* g_objEditor = nullptr;

const char* const CDlgObjEditor::kHelpLines[4] = {"录入格式说明（经度、纬度相同）：", "1、标准格式：118°42.582E（118°42'58.2\"）",
                                                  "2、以空格隔开：118 42.582（118 42 58.2）", "3、数值形式：118.42582"};

namespace {

constexpr char kGpxFilter[] = "GPS exchange (*.gpx)|*.gpx||";
constexpr std::int32_t kCorrectionsModule = 1;
constexpr std::int32_t kNoticesModule = 3;

std::int32_t ActiveModule() { return g_chartView != nullptr ? g_chartView->activeModule : -1; }

void InvalidateChart()
{
    if (g_chartView != nullptr) g_chartView->chart.Invalidate(false);
}

bool SaveForModule(std::int32_t module, std::int32_t recordId, const std::vector<IntPoint>& points)
{
    if (module == kCorrectionsModule) return SaveCorrectionGeometry(recordId, points);
    if (module == kNoticesModule) return SaveAnnounceGeometry(recordId, points);
    return false;
}

}  // namespace

CDlgObjEditor::CDlgObjEditor(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(Text("坐标编辑器"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    coordView_ = new CCoordView(this);
    coordView_->setMinimumSize(300, 240);
    lonEdit = new QLineEdit(this);
    latEdit = new QLineEdit(this);
    QString help;
    for (const char* line : kHelpLines) help += Text(line) + "\n";
    helpLabel_ = new QLabel(help.trimmed(), this);
    struct Command {
        const char* text;
        void (CDlgObjEditor::*run)();
    } commands[] = {{"添加", &CDlgObjEditor::OnAdd},       {"插入", &CDlgObjEditor::OnInsert},
                    {"删除", &CDlgObjEditor::OnDelete},    {"修改", &CDlgObjEditor::OnModify},
                    {"导出节点", &CDlgObjEditor::OnExport}, {"导入节点", &CDlgObjEditor::OnImport}};
    layout->addWidget(coordView_, 0, 0, 1, 6);
    int column = 0;
    for (const Command& command : commands) {
        auto* button = new QPushButton(Text(command.text), this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, run = command.run] { (this->*run)(); });
        layout->addWidget(button, 1, column++);
    }
    layout->addWidget(new QLabel(Text("经度"), this), 2, 0);
    layout->addWidget(lonEdit, 2, 1, 1, 2);
    layout->addWidget(new QLabel(Text("纬度"), this), 2, 3);
    layout->addWidget(latEdit, 2, 4, 1, 2);
    layout->addWidget(helpLabel_, 3, 0, 1, 6);
    coordView_->CreateList();
    coordView_->List()->onRowChosen = [this](std::int32_t row) { OnRowChosen(row); };
}

CDlgObjEditor::~CDlgObjEditor()
{
    if (!g_geometryEditState.snapIndex.empty()) g_geometryEditState.ClearSnapIndex();
    if (g_objEditor == this) g_objEditor = nullptr;
}

void CDlgObjEditor::SetEditInput(bool on)
{
    if (g_chartView != nullptr) g_chartView->snapTracking = on;
}

void CDlgObjEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetEditInput(true);
    coordView_->List()->Model().showDms = g_chartView != nullptr && g_chartView->locationFormat != 0;
    // The module that started the edit held indexing back until the editor is up.
    g_snapIndexSuspended = false;
}

void CDlgObjEditor::accept()
{
    SetEditInput(false);
    OnModify();
    g_geometryEditState.ClearSnapIndex();
    QDialog::accept();
}

void CDlgObjEditor::reject()
{
    SetEditInput(false);
    g_geometryEditState.ClearSnapIndex();
    QDialog::reject();
}

void CDlgObjEditor::ShowVertex(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= g_geometryEditState.vertices.size()) return;
    std::u16string longitude, latitude;
    VertexTexts(g_geometryEditState.vertices[static_cast<std::size_t>(index)], GetChartLibrary().Projection(),
                coordView_->List()->Model().showDms, longitude, latitude);
    lonEdit->setText(QString::fromStdU16String(longitude).trimmed());
    latEdit->setText(QString::fromStdU16String(latitude).trimmed());
}

void CDlgObjEditor::ReloadList()
{
    coordView_->List()->Reload();
    coordView_->Host().redraw = 1;
}

void CDlgObjEditor::OnRowChosen(std::int32_t index)
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.active) edit.mode = kEditModeIdle;
    if (g_chartView == nullptr || index < 0 || static_cast<std::size_t>(index) >= edit.vertices.size()) return;
    edit.currentVertex = index;
    ShowVertex(index);
    const WorldPoint& vertex = edit.vertices[static_cast<std::size_t>(index)];
    g_chartView->chart.CenterOn(vertex.x, vertex.y, false);
}

void CDlgObjEditor::OnAdd()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.kind == kEditKindPoint && !edit.vertices.empty()) {
        ShowMessage(this, kPointTakesOneVertex);
        return;
    }
    if (edit.active) edit.mode = kEditModeAppend;
}

void CDlgObjEditor::OnInsert()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.kind == kEditKindPoint && !edit.vertices.empty()) {
        ShowMessage(this, kPointTakesOneVertex);
        return;
    }
    if (edit.selectedRows.size() != 1) {
        ShowMessage(this, kChooseInsertPosition);
        return;
    }
    if (edit.active) edit.mode = kEditModeInsert;
}

bool CDlgObjEditor::SaveVertices(const std::vector<WorldPoint>& vertices)
{
    GeometryEditState& edit = g_geometryEditState;
    if (!SaveForModule(ActiveModule(), edit.recordId, ToFixedPoints(vertices))) {
        ShowMessage(this, kVertexSaveFailed);
        return false;
    }
    edit.vertices = vertices;
    coordView_->List()->Model().anchorRow = -1;
    ReloadList();
    InvalidateChart();
    return true;
}

void CDlgObjEditor::OnDelete()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.selectedRows.empty()) {
        ShowMessage(this, kChooseVerticesToDelete);
        return;
    }
    if (g_chartView == nullptr) return;
    const std::int32_t module = ActiveModule();
    if (module == kCorrectionsModule || module == kNoticesModule) {
        const std::set<std::int32_t> selected = edit.selectedRows;
        if (SaveVertices(WithoutSelected(edit.vertices, selected))) edit.selectedRows.clear();
    }
    edit.currentVertex = -1;
}

void CDlgObjEditor::OnModify()
{
    GeometryEditState& edit = g_geometryEditState;
    if (!edit.active) return;
    if (edit.selectedRows.size() != 1 || *edit.selectedRows.begin() < 0 ||
        static_cast<std::size_t>(*edit.selectedRows.begin()) >= edit.vertices.size()) {
        ShowMessage(this, kChooseOneVertexToModify);
        return;
    }
    const std::size_t row = static_cast<std::size_t>(*edit.selectedRows.begin());
    const char* error = nullptr;
    const std::optional<WorldPoint> vertex =
        ParseTypedVertex(lonEdit->text().trimmed().toStdU16String(), latEdit->text().trimmed().toStdU16String(),
                         GetChartLibrary().Projection(), error);
    if (!vertex) {
        // The first text that does not parse ends the command: nothing is saved.
        ShowMessage(this, error);
        (error == kBadLongitude ? lonEdit : latEdit)->setFocus();
        return;
    }
    if (g_chartView == nullptr) return;
    std::vector<WorldPoint> vertices = edit.vertices;
    vertices[row] = *vertex;
    SaveVertices(vertices);
}

void CDlgObjEditor::OnExport()
{
    const std::optional<std::string> path = ChooseSaveFile(this, kGpxFilter, ".gpx");
    if (!path) return;
    const std::u16string target = FromUtf8(*path);
    const std::int32_t id = g_geometryEditState.recordId;
    bool exported = false;
    if (ActiveModule() == kCorrectionsModule) {
        const CorrectionRecord* record = g_correctionRecords.Find(id);
        exported = record != nullptr && ExportCorrectionNodesToGpx(target, *record);
    } else if (ActiveModule() == kNoticesModule) {
        const AnnounceRecord* record = FindAnnounceById(id);
        exported = record != nullptr && ExportAnnounceNodesToGpx(target, *record);
    }
    ShowMessage(this, exported ? "导出完成！" : "导出失败！");
}

void CDlgObjEditor::OnImport()
{
    const std::vector<std::string> paths = ChooseOpenFiles(this, kGpxFilter);
    if (paths.empty()) return;
    std::vector<WorldPoint> imported;
    std::u16string failures;
    for (const std::string& path : paths) {
        WorldPointList points;
        std::u16string message;
        if (!ImportNodesFromGpx(FromUtf8(path), points, message)) {
            failures += u"\r" + message;
            continue;
        }
        for (const auto& [x, y] : points) imported.push_back({x, y});
    }
    if (!failures.empty() && !AskYesNo(this, "部分数据导入失败，还要继续吗？" + WideToUtf8(failures + u"\r", kCodePageUtf8)))
        return;
    GeometryEditState& edit = g_geometryEditState;
    const std::int32_t module = ActiveModule();
    const bool loaded = module == kCorrectionsModule ? EnsureCorrectionListLoaded(false)
                        : module == kNoticesModule   ? EnsureAnnounceListLoaded(false)
                                                     : true;
    if (!loaded) {
        ShowMessage(this, kVertexSaveFailed);
        return;
    }
    if (module != kCorrectionsModule && module != kNoticesModule) return;
    if (!SaveVertices(InsertImported(edit.vertices, imported, edit.currentVertex))) return;
    // The list starts again from its top.
    coordView_->List()->ReleaseRows();
    coordView_->List()->ScrollTo(0, true);
    ReloadList();
}

void ShowCoordinateEditor()
{
    if (g_objEditor != nullptr && !g_objEditor->isVisible()) g_objEditor->show();
}

}  // namespace Tavrik
