/*
 * Lets the user choose a folder of S-57 cells with the import options, runs the import and reports
 * how it ended. The constructor registers the controls under ids, and UpdateData moves values
 * between them and the public fields through DoDataExchange, so a method reads the controls before
 * it uses a field and writes them after it changes one. OnConvert collects the cells, asks for
 * consent and hands the dialog itself to ImportS57Cells as the object that answers its questions;
 * the private overrides at the end are those callbacks and run while OnConvert is still on the
 * stack.
 */
#include "app/dialogs/dlg_import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dlg_skip_or_replace.h"
#include "cloud/interrupted_import.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"
#include "s57/s57_import_job.h"
#include "store/chart_library.h"
#include "store/config_db.h"

namespace {

// Entries of the product list: the second is the Yangtze inland ENC.
constexpr int kInlandEncEntry = 1;
// Entries of the projection list: the second is spherical (Web) Mercator.
constexpr int kSphereEntry = 1;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// What the end of an import tells: "转换完成！" only when something was converted, and how many
// were not when not all were (skipped by the user, unreadable, or never reached after a stop).
std::string CompletedText(std::size_t converted, std::size_t found)
{
    // Zero is tested first, so 0 of 0 also counts as nothing converted. 12 of 12 gives the plain
    // success text; 9 of 12 reports 9 converted and 3 not.
    if (converted == 0) return "没有转换任何海图！";
    if (converted == found) return "转换完成！";
    return "转换完成！已转换" + std::to_string(converted) + "个海图，" + std::to_string(found - converted) + "个未转换。";
}

}  // namespace

// Builds the controls, registers them under their ids and only then writes the fields to them. The
// projection list and the status label are members because other methods use them directly.
CDlgImport::CDlgImport(QWidget* parent)
    : DialogBase(parent), projectionList_(new QComboBox(this)), status_(new QLabel(this))
{
    setObjectName(QStringLiteral("131"));
    setWindowTitle(QStringLiteral("导入海图"));
    auto* folderEdit = new QLineEdit(this);
    auto* applyUpdatesBox = new QCheckBox(QStringLiteral("自动更新"), this);
    auto* recursiveBox = new QCheckBox(QStringLiteral("递归目录"), this);
    auto* productList = new QComboBox(this);
    productList->addItems({QStringLiteral("标准电子海图(ENC)"), QStringLiteral("长江电子航道图(CJ-57)")});
    projectionList_->addItems({QStringLiteral("常规墨卡托投影"), QStringLiteral("Web墨卡托投影")});
    auto* codePageEdit = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    auto* convert = new QPushButton(QStringLiteral("转换"), this);
    convert->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit);
    folderRow->addWidget(browse);
    auto* checks = new QHBoxLayout;
    checks->addWidget(applyUpdatesBox);
    checks->addWidget(recursiveBox);
    auto* codePageRow = new QHBoxLayout;
    codePageRow->addWidget(codePageEdit);
    codePageRow->addWidget(new QLabel(QStringLiteral("0:默认,936:简体中文,1252:ISO-8859-1"), this));
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("请选择要转换的文件所在目录"), this));
    form->addRow(folderRow);
    form->addRow(checks);
    form->addRow(QStringLiteral("产品规范"), productList);
    form->addRow(QStringLiteral("投影方式"), projectionList_);
    form->addRow(QStringLiteral("字符内码"), codePageRow);
    auto* group = new QGroupBox(QStringLiteral("S57"), this);
    group->setLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(convert);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    AddControl(kFolderEdit, folderEdit);
    AddControl(kBrowse, browse);
    AddControl(kApplyUpdates, applyUpdatesBox);
    AddControl(kRecursive, recursiveBox);
    AddControl(kProductList, productList);
    AddControl(kProjectionList, projectionList_);
    AddControl(kCodePageEdit, codePageEdit);
    AddControl(kStatusText, status_);
    // Registered as IDOK, the button arrives at OnOK, which is overridden to convert instead of
    // closing.
    AddControl(Tavrik::IDOK, convert);
    AddControl(Tavrik::IDCANCEL, close);
    MapCommand(kBrowse, [this] { OnBrowse(); });

    // The projection of a collection is fixed by its first cell: only an empty one may choose.
    const Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    // Sets only the field; UpdateData(false) below carries it to the list.
    projection = library.ProjectionFlag() != Tavrik::kProjectionEllipsoid ? kSphereEntry : 0;
    projectionList_->setEnabled(library.Entries().empty());
    UpdateData(false);
}

// Serves both directions: UpdateData(true) fills the fields from the controls, UpdateData(false)
// writes the fields to them.
void CDlgImport::DoDataExchange(Tavrik::DataExchange& exchange)
{
    exchange.Text(kFolderEdit, folder);
    exchange.Check(kApplyUpdates, applyUpdates);
    exchange.Check(kRecursive, recursive);
    exchange.Index(kProductList, product);
    exchange.Index(kProjectionList, projection);
    exchange.Integer(kCodePageEdit, codePage);
    exchange.Text(kStatusText, statusText);
}

void CDlgImport::OnBrowse()
{
    const std::optional<std::string> chosen = Tavrik::ChooseFolder(this, "请选择S57文件所在目录：");
    // The controls are read before folder is replaced, because the UpdateData(false) that follows
    // would otherwise overwrite newer entries in the other controls. A cancelled chooser or a
    // refused code page leaves the folder as it was.
    if (!chosen || !UpdateData(true)) return;
    folder = *chosen;
    UpdateData(false);
}

// The checks run from cheap to costly and each returns before anything is converted: the field
// values, the code page, the search for cells, then the user's consent with the number found.
void CDlgImport::OnConvert()
{
    if (!UpdateData(true)) return;
    if (!Tavrik::IsImportCodePage(codePage)) {
        Tavrik::ShowError(this, "字符内码只能是0、936、1252或65001！");
        return;
    }
    std::vector<std::string> cells;
    // An empty string means that the search succeeded and cells can be used; otherwise the text is
    // the reason shown to the user.
    if (const std::string refusal = Tavrik::CollectS57Cells(folder, recursive == 1, cells); !refusal.empty()) {
        Tavrik::ShowError(this, refusal);
        return;
    }
    if (!Tavrik::AskYesNo(this, "已找到" + std::to_string(cells.size()) + "个S57文件，确定要转换吗？")) return;

    Tavrik::S57ImportOptions options;
    options.applyUpdates = applyUpdates == 1;
    options.recursive = recursive == 1;
    options.productSpec = product == kInlandEncEntry ? Tavrik::kProductInlandEnc : Tavrik::kProductEnc;
    options.sphere = projection == kSphereEntry;
    options.codePage = codePage;
    // The lambda limits the life of the running mark to the import itself: it is destroyed before
    // the outcome is handled, so it does not stay set while a message box below waits for the
    // user.
    const Tavrik::S57ImportOutcome outcome = [&] {
        // Held while the cells are converted: a kill part-way is told at the next start.
        const RunningImportMark running(Tavrik::g_configDb, folder);
        return Tavrik::ImportS57Cells(cells, options, WorkspaceSession::Instance(), *this);
    }();
    switch (outcome.end) {
    case Tavrik::S57ImportEnd::Stopped:
        // The stop button and Escape in the skip-or-replace question end the import here.
        Tavrik::ShowMessage(this, "导入已停止！已转换" + std::to_string(outcome.imported.size()) + "个海图。");
        OnCancel();
        return;
    case Tavrik::S57ImportEnd::Failed:
        Tavrik::ShowError(this, outcome.message);
        OnCancel();
        return;
    case Tavrik::S57ImportEnd::Completed:
        break;
    }
    // Only a completed import gets this far. The dialog stays open, so the progress text of the
    // last cell has to go.
    statusText.clear();
    UpdateData(false);
    // The import may have put the first chart into an empty collection, which fixes the projection
    // from then on.
    projectionList_->setEnabled(Tavrik::GetChartLibrary().Entries().empty());
    Tavrik::ShowMessage(this, CompletedText(outcome.imported.size(), cells.size()));
}

// Writes the label directly instead of calling UpdateData, so the other controls are not rewritten
// during the import.
void CDlgImport::CellStarting(int, int, const std::string& cellName)
{
    statusText = "正在处理" + cellName + "...";
    status_->setText(FromUtf8(statusText));
    // The import holds the UI thread from cell to cell: let the windows repaint in between,
    // without taking the user's input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CDlgImport::ContinueAfterReadFailure(const std::string& path)
{
    return Tavrik::AskYesNo(this, "打开\"" + path + "\"失败，是否继续导入？");
}

bool CDlgImport::ImportWithUpdatesMissing(const std::string& cellName, const std::string& report)
{
    return Tavrik::AskYesNo(this, "海图\"" + cellName + "\"的更新未能全部应用：\n" + report + "\n是否仍要导入该海图？");
}

// The answer comes from the question's fields and not from the result of DoModal, so closing it in
// any way returns the choice as it then stands.
Tavrik::SkipOrReplace CDlgImport::AskSkipOrReplace(const std::string& cellName, bool& applyToAll)
{
    CDlgSkipOrReplace question("工作空间中已包含名为\"" + cellName + "\"的海图", this);
    question.DoModal();
    applyToAll = question.applyToAll == 1;
    return question.choice;
}
