#include "app/dialogs/dlg_ode_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/dialogs/auxiliary_chart_registration.h"
#include "app/dialogs/dlg_import_ode.h"
#include "app/dialogs/dlg_input.h"
#include "app/dialogs/dlg_layer.h"
#include "app/dialogs/dlg_scale_range.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/layers/window_state.h"
#include "auxdata/auxiliary_chart_registry.h"
#include "auxdata/auxiliary_layers.h"
#include "auxdata/point_thinning_job.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"
#include "portrayal/view/update_and_redraw.h"
#include "presentation/layer_style.h"
#include "presentation/presentation_library.h"
#include "store/chart_library.h"
#include "store/data_source.h"

namespace Tavrik {

namespace {

constexpr char kHideText[] = "隐藏";
constexpr char kShowText[] = "显示";

constexpr char kMergeFailed[] = "几辅助图层合并失败！";
// Undoes a refused rename's job without a word to the user.
constexpr char kRenameRefused[] = "rename refused";

// The layer names of the rows, in row order.
std::vector<std::string> LayerNames(const std::vector<DatasetRecord>& rows)
{
    std::vector<std::string> names;
    for (const DatasetRecord& row : rows) names.push_back(row.layerName);
    return names;
}

// Runs the picker of the geometry; the chosen style's instructions, or null when cancelled.
const CompositeStyle* PickStyle(const std::string& geometry, QWidget* parent)
{
    if (geometry == kPointText) {
        CDlgPointStyle picker(parent);
        picker.OnInitDialog();
        return picker.exec() == QDialog::Accepted ? picker.chosenStyle : nullptr;
    }
    std::unique_ptr<CStyleListDialog> picker;
    if (geometry == kLineText)
        picker = std::make_unique<CDlgLineStyle>(parent);
    else
        picker = std::make_unique<CDlgAreaStyle>(parent);
    picker->OnInitDialog();
    return picker->exec() == QDialog::Accepted ? picker->chosenStyle : nullptr;
}

}  // namespace

CDlgOdeStyle::CDlgOdeStyle(const std::string& name, QWidget* parent) : DialogBase(parent), datasetName_(name)
{
    setWindowTitle(QStringLiteral("辅助图管理"));
    auto* row = new QHBoxLayout(this);
    view_ = new CDatasetView(this);
    view_->setMinimumSize(576, 430);
    row->addWidget(view_, 1);
    auto* column = new QVBoxLayout;
    row->addLayout(column);
    const auto button = [this, column](int id, const char* text) {
        auto* pushButton = new QPushButton(QString::fromUtf8(text), this);
        column->addWidget(pushButton);
        AddControl(id, pushButton);
        return pushButton;
    };
    AddControl(kListHost, view_);
    button(kDisplayScale, "显示比例");
    button(kHide, kHideText);
    button(kDepthPoints, "水深点");
    button(kThinPoints, "点抽稀");
    button(kImport, "导入辅助图");
    button(kDelete, "删除图层");
    button(kMerge, "图层合并");
    button(kRename, "重命名");
    button(kStyle, "风格")->setDefault(true);
    auto* offsets = new QGridLayout;
    column->addLayout(offsets);
    const auto offsetEdit = [this, offsets](int id, int line, const char* label) {
        auto* edit = new QLineEdit(this);
        offsets->addWidget(new QLabel(QString::fromUtf8(label), this), line, 0);
        offsets->addWidget(edit, line, 1);
        offsets->addWidget(new QLabel(QStringLiteral("米"), this), line, 2);
        AddControl(id, edit);
    };
    offsetEdit(kXEdit, 0, "X");
    offsetEdit(kYEdit, 1, "Y");
    button(kOffset, "整体偏移");
    column->addStretch(1);
    button(kClose, "关闭");
    MapCommand(kStyle, [this] { OnStyle(); });
    MapCommand(kDelete, [this] { OnDelete(); });
    MapCommand(kMerge, [this] { OnMerge(); });
    MapCommand(kDepthPoints, [this] { OnDepthPoints(); });
    MapCommand(kRename, [this] { OnRename(); });
    MapCommand(kImport, [this] { OnImport(); });
    MapCommand(kDisplayScale, [this] { OnDisplayScale(); });
    MapCommand(kHide, [this] { OnHide(); });
    MapCommand(kThinPoints, [this] { OnThinPoints(); });
    MapCommand(kOffset, [this] { OnOffset(); });
}

void CDlgOdeStyle::DoDataExchange(DataExchange& exchange)
{
    exchange.Number(kXEdit, offsetX);
    exchange.Number(kYEdit, offsetY);
}

bool CDlgOdeStyle::OnInitDialog()
{
    if (!DialogBase::OnInitDialog()) return false;
    view_->CreateList();
    view_->List()->onRowTap = [this](std::int32_t index) { OnLayerClicked(index); };
    return true;
}

void CDlgOdeStyle::OnShowWindow(bool show)
{
    if (!show) return;
    shown = true;
    if (QWidget* owner = parentWidget()) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
}

void CDlgOdeStyle::OnCancel()
{
    shown = false;
    if (scaleRange_ != nullptr && scaleRange_->isVisible()) static_cast<QDialog*>(scaleRange_)->reject();
    DialogBase::OnCancel();
}

void CDlgOdeStyle::Reload() { view_->Reload(); }

void CDlgOdeStyle::Report(const std::string& result, bool asError)
{
    if (result.empty()) return;
    if (asError)
        ShowError(this, result);
    else
        ShowMessage(this, result);
}

void CDlgOdeStyle::LoadDataset(const std::string& name)
{
    datasetName_ = name;
    if (name.empty()) {
        Model().Replace({});
        Reload();
        return;
    }
    if (std::filesystem::exists(AuxiliaryStorePath(WorkspaceSession::Instance(), name)))
        LoadLayers();
    else
        ShowMessage(this, "对应的数据文件不存在！");
}

bool CDlgOdeStyle::LoadLayers()
{
    DataSource store;
    if (datasetName_.empty() || !store.OpenToRead(AuxiliaryStorePath(WorkspaceSession::Instance(), datasetName_))) {
        ShowMessage(this, OpenFailedText(datasetName_));
        return false;
    }
    Model().Replace(ListDatasetLayers(store));
    store.Close();
    Reload();
    return true;
}

std::string CDlgOdeStyle::SelectedGeometry() const
{
    const std::vector<DatasetRecord> selected = view_->List()->Model().SelectedRows();
    if (selected.empty()) return {};
    const bool mixed = std::any_of(selected.begin(), selected.end(),
                                   [&](const DatasetRecord& row) { return row.geometry != selected.front().geometry; });
    return mixed ? std::string() : selected.front().geometry;
}

void CDlgOdeStyle::OnLayerClicked(std::int32_t index)
{
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    const bool anyShown = std::any_of(selected.begin(), selected.end(), [](const DatasetRecord& row) { return !row.hidden; });
    Item<QPushButton>(kHide)->setText(QString::fromUtf8(anyShown ? kHideText : kShowText));
    if (index < 0 || index >= Model().RowCount()) return;
    DataSource store;
    if (!store.OpenToRead(AuxiliaryStorePath(WorkspaceSession::Instance(), datasetName_))) {
        ShowMessage(this, OpenFailedText(datasetName_));
        return;
    }
    DataLayer* layer = store.FindLayer(Model().rows[static_cast<std::size_t>(index)].layerName);
    if (layer == nullptr || g_chartWindow == nullptr) return;
    if (layer->StatsDirty()) layer->UpdateStats();
    const IntRect& extent = layer->Extent();
    g_chartWindow->chart.CenterOn((static_cast<double>(extent.minX) + extent.maxX) / 2 / 100,
                                (static_cast<double>(extent.minY) + extent.maxY) / 2 / 100, false);
}

std::string CDlgOdeStyle::RunLayerJob(const StoreChange& change, bool reregister, Marking marking)
{
    std::string result;
    UpdateAndRedrawAll([&] {
        GetChartLibrary().CloseOdeStore();
        WorkspaceSession& session = WorkspaceSession::Instance();
        DataSource store;
        if (!store.Open(AuxiliaryStorePath(session, datasetName_))) {
            result = OpenFailedText(datasetName_);
            return;
        }
        if (marking == Marking::kBeforeChange) {
            result = MarkStoreChanged(session, datasetName_);
            if (!result.empty()) return;
            result = change(store);
        } else {
            TransactionGuard whole(&store);
            if (!store.Begin()) {
                result = "保存" + datasetName_ + "失败！";
                return;
            }
            result = change(store);
            if (result.empty()) result = MarkStoreChanged(session, datasetName_);
            if (!result.empty()) return;
            if (!store.Commit()) {
                result = "保存" + datasetName_ + "失败！";
                return;
            }
            whole.committed = true;
        }
        store.Close();
        if (!reregister) return;
        if (std::string registration = RegisterAuxiliaryChartJob(session, datasetName_); !registration.empty())
            result = std::move(registration);
    });
    return result;
}

void CDlgOdeStyle::OnStyle()
{
    const std::string geometry = SelectedGeometry();
    if (geometry.empty()) {
        ShowMessage(this, "请选择几何类型相同的辅助图层！");
        return;
    }
    const CompositeStyle* style = nullptr;
    {
        ModalScope modal;
        style = PickStyle(geometry, this);
    }
    if (style == nullptr) return;
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    Report(RunLayerJob(
        [&](DataSource& store) {
            std::string failure;
            for (const DatasetRecord& row : selected) {
                DataLayer* layer = store.FindLayer(row.layerName);
                if (layer == nullptr)
                    failure = MissingLayerText(row.name);
                else if (!SetStyle(*layer, style->instructions, g_presentationLibrary))
                    failure = "设置辅助层" + row.name + "风格失败！";
            }
            return failure;
        },
        false));
}

void CDlgOdeStyle::OnDelete()
{
    if (!AskYesNo(this, "确定要删除选择的辅助图层吗？")) return;
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    if (selected.empty()) {
        ShowMessage(this, "请选择要删除的辅助图层！");
        return;
    }
    std::set<std::int32_t> dropped;
    const std::string result = RunLayerJob(
        [&](DataSource& store) {
            std::string failure;
            for (const DatasetRecord& row : selected) {
                std::string refused = DeleteRowLayer(store, row);
                if (refused.empty())
                    dropped.insert(row.id);
                else
                    failure = std::move(refused);
            }
            return failure;
        },
        true);
    // The rows of layers that are gone leave the list; a layer that stayed keeps its row.
    std::vector<DatasetRecord> kept;
    for (const DatasetRecord& row : Model().rows)
        if (dropped.count(row.id) == 0) kept.push_back(row);
    Model().Replace(std::move(kept));
    Reload();
    Report(result, true);
}

void CDlgOdeStyle::OnMerge()
{
    const std::string geometry = SelectedGeometry();
    if (geometry.empty()) {
        ShowMessage(this, "几何类型相同的辅助图层才能合并！");
        return;
    }
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    if (selected.size() < 2) {
        ShowMessage(this, "至少需要2个辅助图层才能合并！");
        return;
    }
    CDlgLayer nameDialog("", this);
    if (nameDialog.DoModal() != IDOK) {
        // Cancelled: nothing is merged; the chart is registered again all the same.
        RegisterAuxiliaryChart(datasetName_, this);
        LoadLayers();
        return;
    }
    // A refused merge leaves the store as it was: the file is not marked and the chart not
    // registered again. An empty name merges into the geometry's suffix alone ("_Point").
    const std::vector<std::string> layers = LayerNames(selected);
    const std::string newLayer = LayerNameOf(nameDialog.name, geometry);
    Report(RunLayerJob(
        [&](DataSource& store) {
            return MergeNamedLayers(store, layers, newLayer) ? std::string() : std::string(kMergeFailed);
        },
        true, Marking::kWithWholeChange));
    LoadLayers();
}

void CDlgOdeStyle::OnDepthPoints()
{
    if (SelectedGeometry() != kPointText) {
        ShowMessage(this, "请选择几何类型为点的辅助图层！");
        return;
    }
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    Report(RunLayerJob(
        [&](DataSource& store) {
            std::string failure;
            for (const DatasetRecord& row : selected) {
                if (store.FindLayer(row.layerName) == nullptr)
                    failure = MissingLayerText(row.name);
                else if (!ConvertToDepthPoints(store, row.layerName, g_presentationLibrary))
                    failure = "设置辅助层" + row.name + "水深点失败！";
            }
            return failure;
        },
        false));
    LoadLayers();
}

void CDlgOdeStyle::OnRename()
{
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    if (selected.empty()) return;
    const DatasetRecord& row = selected.front();
    CDlgLayer nameDialog(row.name, this);
    if (nameDialog.DoModal() != IDOK) return;
    // A name the store refuses (the present one, another layer's) changes nothing, the file's
    // mark included, and is not reported.
    bool refused = false;
    const std::string result = RunLayerJob(
        [&](DataSource& store) {
            refused = !RenameRowLayer(store, row, nameDialog.name);
            return refused ? std::string(kRenameRefused) : std::string();
        },
        false, Marking::kWithWholeChange);
    if (!refused) Report(result);
    LoadLayers();
}

void CDlgOdeStyle::OnImport()
{
    {
        CDlgImportOde importDialog(datasetName_, this);
        importDialog.DoModal();
    }
    LoadLayers();
}

void CDlgOdeStyle::OnDisplayScale()
{
    const std::vector<DatasetRecord> selected = Model().SelectedRows();
    if (selected.empty()) {
        ShowMessage(this, "请选择一个辅助图层！");
        return;
    }
    if (scaleRange_ == nullptr) {
        scaleRange_ = new CDlgScaleRange(parentWidget() != nullptr ? parentWidget() : this);
        scaleRange_->onApply = [this](unsigned minimum, unsigned maximum) {
            const std::set<std::int32_t> ids = Model().SelectedIds();
            std::vector<DatasetRecord> rows = Model().rows;
            Report(RunLayerJob(
                [&](DataSource& store) {
                    return SetRowsScaleRange(store, rows, ids, static_cast<std::int32_t>(minimum),
                                             static_cast<std::int32_t>(maximum));
                },
                false));
            Model().rows = std::move(rows);
            Reload();
            return true;
        };
        scaleRange_->Create(scaleRange_->parentWidget());
    }
    const bool one = selected.size() == 1;
    scaleRange_->minimum = one ? static_cast<unsigned>(selected.front().minScale) : 0;
    scaleRange_->maximum = one ? static_cast<unsigned>(selected.front().maxScale) : 0;
    scaleRange_->UpdateData(false);
    scaleRange_->show();
}

void CDlgOdeStyle::OnHide()
{
    const bool hide = Item<QPushButton>(kHide)->text() == QString::fromUtf8(kHideText);
    if (Model().SelectedRows().empty()) {
        ShowMessage(this, "请选择要隐藏的辅助图层！");
        return;
    }
    const std::set<std::int32_t> ids = Model().SelectedIds();
    std::vector<DatasetRecord> rows = Model().rows;
    const std::string result =
        RunLayerJob([&](DataSource& store) { return SetRowsHidden(store, rows, ids, hide); }, false);
    const std::set<std::int32_t> keep = Model().selection.rows;
    Model().rows = std::move(rows);
    Model().selection.rows = keep;
    Reload();
    if (result.empty()) Item<QPushButton>(kHide)->setText(QString::fromUtf8(hide ? kShowText : kHideText));
    Report(result);
}

void CDlgOdeStyle::OnThinPoints()
{
    if (SelectedGeometry() != kPointText) {
        ShowMessage(this, "请选择几何类型为点的辅助图层！");
        return;
    }
    CDlgInput input(this);
    if (input.DoModal() != IDOK) return;
    if (input.distance == 0) {
        ShowMessage(this, "抽稀距离要大于0");
        return;
    }
    const PointThinningRequest request{datasetName_, Model().SelectedRows().front().layerName,
                                       static_cast<double>(input.distance), input.firstScale, input.secondScale};
    std::string result;
    UpdateAndRedrawAll([&] { result = ThinPointLayer(WorkspaceSession::Instance(), request); });
    LoadLayers();
    Report(result.empty() ? std::string("操作完成！") : result);
}

void CDlgOdeStyle::OnOffset()
{
    if (!UpdateData(true)) return;
    const MercatorProjection& projection = GetChartLibrary().Projection();
    Report(RunLayerJob(
        [&](DataSource& store) {
            return OffsetStoreLayers(store, offsetX, offsetY, projection) ? std::string()
                                                                          : "整体偏移" + datasetName_ + "失败！";
        },
        true));
    LoadLayers();
}

}  // namespace Tavrik
