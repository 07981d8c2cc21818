/*
 * Imports a shapefile or an AutoCAD drawing as an auxiliary chart, reprojected from a chosen
 * source system to the target projection. Both kinds share the checks of path and source system,
 * then part: ImportShape finishes within the call, while ImportAutoCAD starts an exchange that
 * reports later through a callback to OnConverted. Either way the chart is registered before
 * CloseOnSuccess closes the dialog. The list of coordinate systems is shared with a download task,
 * which is submitted at each show, and a zone layer previews the projection zones on the chart
 * until the dialog closes.
 */
#include "app/dialogs/dlg_import_dwg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "app/dialogs/auxiliary_chart_registration.h"
#include "app/layers/tool_layers.h"
#include "app/layers/window_state.h"
#include "app/layers/zone_layer.h"
#include "auxdata/conversion_exchange.h"
#include "auxdata/conversion_store.h"
#include "auxdata/proj_down_task.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "core/path.h"
#include "core/task_manager.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"
#include "store/chart_library.h"
#include "store/config_db.h"

namespace {

// Entries of the target list: the second is spherical (Web) Mercator.
constexpr int kSphereEntry = 1;

// The store's projection handed to the conversion service.
constexpr char kEllipsoidTarget[] = "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs";
// Equal a and b make the earth a sphere with the radius of the WGS84 semi-major axis, and the null
// grid keeps PROJ from applying a datum shift.
constexpr char kSphereTarget[] =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null "
    "+wktext  +no_defs";

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The import engine's messages are in the ANSI code page.
std::string FromAnsi(const std::string& text)
{
    // Goes through wide characters, since the text has to be decoded from one code page before it
    // can be encoded in the other.
    return Tavrik::WideToUtf8(Tavrik::Utf8ToWide(text, Tavrik::kCodePageAnsi), Tavrik::kCodePageUtf8);
}

}  // namespace

// A running AutoCAD conversion: the exchange refers to the request and the callback until it
// calls back, so they live here rather than in the dialog, which may be gone by then.
struct CDlgImportDWG::Conversion {
    Tavrik::ConversionRequest request;
    Tavrik::ConversionCallback callback;
    // Becomes null by itself when the dialog is destroyed, which the callback checks before it
    // calls OnConverted.
    QPointer<CDlgImportDWG> dialog;
    // A copy of the name at the start of the conversion; the dialog's own field may be edited or
    // cleared before the exchange ends.
    std::string chartName;
};

// Creates the controls, registers them and connects the signals, then loads the cached system
// list. RefillSystems has to run before the end, because UpdateData(false) does not write the
// source system's controls.
CDlgImportDWG::CDlgImportDWG(QWidget* parent)
    : DialogBase(parent),
      systems(std::make_shared<Tavrik::CoordinateSystemList>()),
      sourceList_(new QComboBox(this)),
      customBox_(new QCheckBox(QStringLiteral("自定义坐标系"), this)),
      definitionEdit_(new QPlainTextEdit(this)),
      targetList_(new QComboBox(this)),
      geometryButton_(new QPushButton(QStringLiteral("只导入图形"), this)),
      importButton_(new QPushButton(QStringLiteral("导入"), this))
{
    setObjectName(QStringLiteral("121"));
    auto* pathEdit = new QLineEdit(this);
    auto* nameEdit = new QLineEdit(this);
    targetList_->addItems({QStringLiteral("常规墨卡托投影"), QStringLiteral("Web墨卡托投影")});
    importButton_->setDefault(true);
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathEdit);
    pathRow->addWidget(browse);
    auto* sourceForm = new QFormLayout;
    sourceForm->addRow(QStringLiteral("请选择坐标投影"), sourceList_);
    sourceForm->addRow(customBox_);
    sourceForm->addRow(definitionEdit_);
    auto* source = new QGroupBox(QStringLiteral("源数据"), this);
    source->setLayout(sourceForm);
    auto* targetForm = new QFormLayout;
    targetForm->addRow(QStringLiteral("目标坐标投影"), targetList_);
    auto* target = new QGroupBox(QStringLiteral("目标数据"), this);
    target->setLayout(targetForm);
    auto* zoneRow = new QHBoxLayout;
    const std::pair<int, QString> zoneOptions[] = {{kThreeDegreeZones, QStringLiteral("3度分带")},
                                                   {kSixDegreeZones, QStringLiteral("6度分带")},
                                                   {kZonesOff, QStringLiteral("关闭")}};
    std::vector<QRadioButton*> zoneButtons;
    for (const auto& [id, caption] : zoneOptions) {
        zoneButtons.push_back(new QRadioButton(caption, this));
        zoneRow->addWidget(zoneButtons.back());
    }
    auto* zones = new QGroupBox(QStringLiteral("坐标投影示意"), this);
    zones->setLayout(zoneRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(geometryButton_);
    buttons->addWidget(importButton_);
    buttons->addWidget(cancel);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("文件"), pathRow);
    form->addRow(QStringLiteral("辅助图名称"), nameEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(source);
    layout->addWidget(target);
    layout->addWidget(zones);
    layout->addLayout(buttons);

    AddControl(kPathEdit, pathEdit);
    AddControl(kBrowse, browse);
    AddControl(kNameEdit, nameEdit);
    AddControl(kSourceList, sourceList_);
    AddControl(kCustomCheck, customBox_);
    AddControl(kDefinitionEdit, definitionEdit_);
    AddControl(kTargetList, targetList_);
    // Ids and buttons come from the same array, so the order there sets both the layout and the
    // value of zoneOption. Only the first button is registered with true, as the start of the
    // radio group.
    for (std::size_t i = 0; i < zoneButtons.size(); ++i) {
        AddControl(zoneOptions[i].first, zoneButtons[i], i == 0);
        MapCommand(zoneOptions[i].first, [this] { OnZoneOption(); });
    }
    AddControl(kGeometryOnly, geometryButton_);
    AddControl(kImport, importButton_);
    AddControl(Tavrik::IDCANCEL, cancel);
    MapCommand(kBrowse, [this] { OnBrowse(); });
    MapCommand(kImport, [this] { OnImportAll(); });
    MapCommand(kGeometryOnly, [this] { OnImportGeometry(); });
    // Only the user's changes are checked: the dialog's own writes are not.
    connect(pathEdit, &QLineEdit::textEdited, this, &CDlgImportDWG::OnPathChanged);
    connect(customBox_, &QCheckBox::toggled, this, &CDlgImportDWG::OnCustomProjection);
    connect(targetList_, &QComboBox::activated, this, &CDlgImportDWG::OnTargetProjection);

    // The list cached from the last download, until this show's download refills it.
    Tavrik::ReadCoordinateSystemList(Tavrik::g_configDb.GetConfigText(std::string(Tavrik::kListConfigKey)), *systems);
    systems->onChanged = [this] { RefillSystems(); };
    const Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    // Setting the index in code does not emit activated, so OnTargetProjection does not run and
    // the library keeps its projection.
    targetList_->setCurrentIndex(library.ProjectionFlag() != Tavrik::kProjectionEllipsoid ? kSphereEntry : 0);
    targetList_->setEnabled(library.Entries().empty());
    RefillSystems();
    UpdateData(false);
}

CDlgImportDWG::~CDlgImportDWG() = default;

// Brings the source controls in line with the shared list; it runs once from the constructor and
// again whenever the list reports a change.
void CDlgImportDWG::RefillSystems()
{
    sourceList_->clear();
    for (const std::string& name : systems->names) sourceList_->addItem(FromUtf8(name));
    // Set after the names are in, since an index into an empty combo box would select nothing.
    sourceList_->setCurrentIndex(systems->selected);
    customBox_->setChecked(systems->custom);
    // The definition text is replaced only for a custom system; otherwise the field keeps what it
    // shows.
    if (systems->custom) definitionEdit_->setPlainText(FromUtf8(systems->customDefinition));
    // Called explicitly because setChecked emits toggled only when the state changes, while the
    // enabled states must be right in either case.
    OnCustomProjection();
}

void CDlgImportDWG::DoDataExchange(Tavrik::DataExchange& exchange)
{
    exchange.Text(kPathEdit, path);
    exchange.Text(kNameEdit, chartName);
    exchange.RadioGroup(kThreeDegreeZones, zoneOption);
    // A negative value means that no button of the group is checked; it becomes 0, the first
    // option, because the value is later narrowed to a byte for the zone layer.
    if (zoneOption < 0) zoneOption = 0;
    // The source system's controls are written by RefillSystems, which the list download calls.
    if (!exchange.SaveAndValidate()) return;
    // Reached only when reading the controls, so UpdateData(false) leaves the user's choice of
    // source system untouched.
    exchange.Index(kSourceList, systems->selected);
    exchange.Check(kCustomCheck, systems->custom);
    exchange.Text(kDefinitionEdit, systems->customDefinition);
}

// Prepares the dialog afresh at each show. The mode must be set beforehand, as it decides the
// title and whether the geometry-only button is visible.
void CDlgImportDWG::OnShowWindow(bool show)
{
    if (!show) return;
    const bool shapefile = mode != kImportAutoCad;
    setWindowTitle(shapefile ? QStringLiteral("导入Shape") : QStringLiteral("导入AutoCAD"));
    geometryButton_->setVisible(shapefile);
    // The task gets a shared pointer to the same list object that the dialog reads, so no copying
    // back is needed when the download ends.
    TaskManager::Instance().Submit(new Tavrik::CProjDownTask(systems));
    ShowZonePreview();
    path.clear();
    chartName.clear();
    UpdateData(false);
    if (const QWidget* owner = parentWidget()) {
        const QWidget* main = owner->window();
        // Centres the dialog on the owner's window: with a window 1200 wide and a frame 400 wide
        // it starts 400 from the left edge. mapToGlobal then turns this offset into a screen
        // position.
        move(main->mapToGlobal(QPoint((main->width() - frameGeometry().width()) / 2,
                                      (main->height() - frameGeometry().height()) / 2)));
    }
}

void CDlgImportDWG::ShowZonePreview()
{
    // The layer is built once with the current zone option and kept until OnCancel drops it. It is
    // made even when there is no chart window, in which case it is simply not added to a chart.
    if (!zoneLayer) zoneLayer = std::make_shared<ZoneLyr>(static_cast<std::uint8_t>(zoneOption));
    if (Tavrik::g_chartWindow == nullptr) return;
    Tavrik::Chart& chart = Tavrik::g_chartWindow->chart;
    Tavrik::AddToolLayer(chart, chart.paintOverlays, zoneLayer);
}

// Also the way out after a successful import, since CloseOnSuccess ends here; the zone layer is
// thus removed however the dialog is closed through this method.
void CDlgImportDWG::OnCancel()
{
    // Other tools add and remove their layers meanwhile: the strips leave by identity.
    if (zoneLayer && Tavrik::g_chartWindow != nullptr) {
        Tavrik::Chart& chart = Tavrik::g_chartWindow->chart;
        Tavrik::RemoveToolLayer(chart, chart.paintOverlays, zoneLayer.get());
    }
    // Dropping the pointer makes ShowZonePreview build a new layer at the next show.
    zoneLayer.reset();
    DialogBase::OnCancel();
}

void CDlgImportDWG::OnBrowse()
{
    const std::string filter = mode != kImportAutoCad ? "Shape文件(*.shp)|*.shp||" : "AutoCAD文件(*.dwg)|*.dwg||";
    // Reads the controls first, so that the UpdateData(false) below does not undo what was typed
    // or chosen. A cancelled chooser keeps the path, and the name is then derived from that path
    // again.
    UpdateData(true);
    if (const std::optional<std::string> chosen = Tavrik::ChooseOpenFile(this, filter)) path = *chosen;
    chartName = Tavrik::PathBaseName(path);
    UpdateData(false);
}

void CDlgImportDWG::OnPathChanged()
{
    UpdateData(true);
    if (!SourceExists()) {
        ShowMissingSource();
        return;
    }
    // The name follows the path only once the file exists, and it replaces a name entered before.
    chartName = Tavrik::PathBaseName(path);
    UpdateData(false);
}

bool CDlgImportDWG::SourceExists() const { return !path.empty() && Tavrik::FileExists(path); }

void CDlgImportDWG::ShowMissingSource() { Tavrik::ShowError(this, path + "不存在！"); }

// Unlike the check in OnPathChanged, this one also returns the focus to the path field, so the
// user can correct it at once.
bool CDlgImportDWG::CheckSourcePath()
{
    if (SourceExists()) return true;
    ShowMissingSource();
    if (QWidget* edit = GetDlgItem(kPathEdit)) edit->setFocus();
    return false;
}

// The list and the free definition exclude each other: exactly one of the two is enabled.
void CDlgImportDWG::OnCustomProjection()
{
    const bool custom = customBox_->isChecked();
    definitionEdit_->setEnabled(custom);
    sourceList_->setEnabled(!custom);
}

// Takes effect on the chart library at once, not only when an import follows.
void CDlgImportDWG::OnTargetProjection()
{
    // Ignored by a collection that holds charts already: its projection is fixed.
    Tavrik::GetChartLibrary().SetSpherical(targetList_->currentIndex() == kSphereEntry ? Tavrik::kProjectionSphere
                                                                                       : Tavrik::kProjectionEllipsoid);
}

// Saves the option even without a layer, so that a layer created later starts with it. An existing
// layer is switched in place and the chart redrawn.
void CDlgImportDWG::OnZoneOption()
{
    UpdateData(true);
    if (!zoneLayer) return;
    zoneLayer->mode = static_cast<std::uint8_t>(zoneOption);
    if (Tavrik::g_chartWindow != nullptr) Tavrik::g_chartWindow->chart.Invalidate(false);
}

// Resolves the source system into definition, which both imports use. It relies on a preceding
// UpdateData(true), because that is what stores the list index, the custom tick and the custom
// text in systems.
bool CDlgImportDWG::CheckSourceProjection()
{
    std::string choice;
    if (!Tavrik::ChooseSourceSystem(*systems, definition, choice)) {
        Tavrik::ShowMessage(this, "请指定源数据的坐标系！");
        return false;
    }
    // Stored only after a valid choice, so a refused attempt does not replace the last good one.
    Tavrik::g_configDb.SetConfigText(std::string(Tavrik::kLastChoiceConfigKey), choice);
    definitionEdit_->setPlainText(FromUtf8(definition));
    return true;
}

void CDlgImportDWG::OnImportAll()
{
    UpdateData(true);
    // The path is checked first; the short circuit means that a missing file is reported without a
    // second message about the coordinate system.
    if (!CheckSourcePath() || !CheckSourceProjection()) return;
    // Entry 0 of the target list is regular Mercator and gives 1; the Web Mercator entry gives 0.
    ellipsoid = targetList_->currentIndex() == 0 ? 1 : 0;
    if (mode == kImportAutoCad) {
        ImportAutoCAD(path, definition, ellipsoid == 1);
        return;
    }
    ImportShape(definition, path, ellipsoid == 1, false);
}

// Has no AutoCAD branch: the button is visible only in the shapefile mode. The last argument makes
// ImportShape skip the question about a missing attribute table.
void CDlgImportDWG::OnImportGeometry()
{
    UpdateData(true);
    if (!CheckSourcePath() || !CheckSourceProjection()) return;
    ImportShape(definition, path, targetList_->currentIndex() == 0, true);
}

// The listener is told before the dialog closes; an empty text means that there is nothing left
// out to report.
void CDlgImportDWG::CloseOnSuccess(const std::string& leftOut)
{
    if (onImported) onImported(leftOut);
    OnCancel();
}

// Returns false when the user declines, the import fails or the registration fails; the dialog
// then stays open for another try.
bool CDlgImportDWG::ImportShape(const std::string& sourceDefinition, const std::string& sourcePath,
                                bool regularMercator, bool geometryOnly)
{
    // Without its table the shapefile brings only its shapes: the user decides whether that will do.
    if (!geometryOnly && !Tavrik::HasAttributeTable(sourcePath) &&
        !Tavrik::AskYesNo(this, "缺少属性表文件dbf，只能导入图形，是否继续？"))
        return false;
    // Has two uses: the reason after a failure, and the list of what was left out after a success.
    std::string message;
    if (!exchanger.ImportShapefile(sourcePath, chartName, sourceDefinition, regularMercator, geometryOnly, message)) {
        Tavrik::ShowError(this, FromAnsi(message));
        return false;
    }
    if (!RegisterAuxiliaryChart(chartName, this)) return false;
    // What the import left out is told with its end.
    CloseOnSuccess(FromAnsi(message));
    return true;
}

// True means only that the conversion has started; its result arrives later in OnConverted.
bool CDlgImportDWG::ImportAutoCAD(const std::string& sourcePath, const std::string& sourceDefinition,
                                  bool regularMercator)
{
    // The running exchange still reads its request: one conversion at a time.
    if (conversion_ != nullptr) {
        Tavrik::ShowError(this, "正在转换数据，请等待转换结束！");
        return false;
    }
    auto conversion = std::make_unique<Conversion>();
    // Fills its part of the request before the fields below are added. A text that is not empty is
    // a refusal, and the early return frees the conversion.
    if (const std::string refusal = Tavrik::PrepareConversionStore(chartName, conversion->request); !refusal.empty()) {
        Tavrik::ShowError(this, FromAnsi(refusal));
        return false;
    }
    conversion->request.sourcePath = sourcePath;
    conversion->request.sourceDefinition = sourceDefinition;
    conversion->request.targetDefinition = regularMercator ? kEllipsoidTarget : kSphereTarget;
    conversion->dialog = this;
    conversion->chartName = chartName;
    // From here on the unique_ptr no longer owns the object; the callback deletes it at the end.
    Conversion* running = conversion.release();
    // Called once at the end of the exchange; the exchange is done with the request and the
    // callback only after the call has returned, so they are released from the event loop.
    running->callback = [running](bool success, const std::string& text) {
        // The store is finished even when the dialog is gone, under the name saved with the
        // conversion.
        const bool placed = Tavrik::FinishConversionStore(running->chartName, success);
        // When the exchange succeeded but its result could not be placed, the text is emptied,
        // because it does not describe that failure; OnConverted then shows its own general
        // message.
        if (running->dialog) running->dialog->OnConverted(placed, success && !placed ? std::string() : text,
                                                          running->chartName);
        QTimer::singleShot(0, [running] { delete running; });
    };
    // Both lines come before the start, so that a callback arriving during that call would find
    // them set and OnConverted could undo them.
    conversion_ = running;
    importButton_->setEnabled(false);
    Tavrik::StartConversionUpload(running->callback, running->request);
    return true;
}

// Forgets the conversion without deleting it, as the callback has that task, and frees the button
// before any message box opens. The name is the one the conversion began with, which may differ
// from chartName by now.
void CDlgImportDWG::OnConverted(bool success, const std::string& text, const std::string& name)
{
    conversion_ = nullptr;
    importButton_->setEnabled(true);
    if (!success) {
        Tavrik::ShowError(this, text.empty() ? std::string("创建导入数据集失败！") : FromAnsi(text));
        return;
    }
    // A chart that could not be registered leaves the dialog open.
    if (RegisterAuxiliaryChart(name, this)) CloseOnSuccess();
}
