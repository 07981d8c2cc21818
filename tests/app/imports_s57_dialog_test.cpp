// The S-57 import dialog driven as a user drives it: a folder typed, the options set, "转换"
// clicked, the questions answered. The cells it writes are compared byte for byte with what the
// conversion helper writes for the same input; the status line is watched as it repaints.
#include "app/dialogs/dlg_import.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/dlg_skip_or_replace.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"
#include "store/chart_library.h"
#include "tests/s57/s57_import_fixture.h"

namespace TavrikTest {
namespace {

struct SeenBox {
    Tavrik::MessageKind kind;
    std::string text;
};

// Paints of a label, with the text it showed at each.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QLabel* label) : label_(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint) painted.push_back(label_->text().toStdString());
        return false;
    }
    std::vector<std::string> painted;

private:
    QLabel* label_;
};

class S57ImportDialog : public S57ImportFixture {
protected:
    void SetUp() override
    {
        S57ImportFixture::SetUp();
        if (IsSkipped()) return;
        // The dialog works on the program's session: give it this test's storage and edit mode.
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.UseStorage(&session_.config, dataFolder_, Tavrik::test::kTestDeviceId);
        session.name = "demo";
        session.user = "editor";
        session.editMode = true;
        Tavrik::SetMessageAnswerer([this](Tavrik::MessageKind kind, const std::string& text) {
            boxes.push_back({kind, text});
            return text.rfind("海图\"", 0) == 0 ? answerUpdatesMissing : answerYes;
        });
    }
    void TearDown() override
    {
        Tavrik::SetMessageAnswerer({});
        WorkspaceSession::Instance().Reset();
        WorkspaceSession::Instance().UseStorage(nullptr, "", "");
        S57ImportFixture::TearDown();
    }

    template <typename Widget>
    Widget* Control(QWidget& dialog, const char* id)
    {
        auto* control = dialog.findChild<Widget*>(QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Types the folder and the code page and clicks "转换".
    void Convert(CDlgImport& dialog, const std::filesystem::path& folder, const char* codePage = "0")
    {
        auto* folderEdit = Control<QLineEdit>(dialog, "1003");
        folderEdit->clear();
        QTest::keyClicks(folderEdit, QString::fromStdString(folder.string()));
        auto* codePageEdit = Control<QLineEdit>(dialog, "1012");
        codePageEdit->clear();
        QTest::keyClicks(codePageEdit, QString::fromLatin1(codePage));
        QTest::mouseClick(Control<QPushButton>(dialog, "1"), Qt::LeftButton);
    }

    // Answers the next skip-or-replace question with the button `id` (Escape when null) once it
    // is up; what it asked, and whether the modal flag was set meanwhile, are kept.
    void AnswerSkipOrReplace(const char* id, bool applyToAll)
    {
        QTimer::singleShot(0, [this, id, applyToAll] {
            auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (question == nullptr || question->objectName() != QLatin1String("134")) {
                return AnswerSkipOrReplace(id, applyToAll);
            }
            asked.push_back(question->findChild<QLabel*>(QStringLiteral("1011"))->text().toStdString());
            modalWhileAsked = g_modalOpen;
            question->findChild<QCheckBox*>(QStringLiteral("1008"))->setChecked(applyToAll);
            if (id == nullptr)
                QTest::keyClick(question, Qt::Key_Escape);
            else
                QTest::mouseClick(question->findChild<QPushButton*>(QString::fromLatin1(id)), Qt::LeftButton);
        });
    }

    std::vector<SeenBox> boxes;
    bool answerYes = true;
    bool answerUpdatesMissing = false;  // to the question on a cell whose updates stop short
    std::vector<std::string> asked;
    int modalWhileAsked = 0;
};

TEST_F(S57ImportDialog, ImportsTheFoldersAsTheConverterWritesThemShowingEachCell)
{
    TAVRIK_REQUIRE_FILE(Chart1Folder());
    TAVRIK_REQUIRE_FILE(NoaaFolder());
    const auto sources = Chart1AndNoaaCells();
    const std::filesystem::path reference = ReferenceCells(sources);

    CDlgImport dialog;
    dialog.show();
    auto* projection = Control<QComboBox>(dialog, "1008");
    EXPECT_TRUE(projection->isEnabled());  // an empty collection may choose
    PaintWatcher status(Control<QLabel>(dialog, "1013"));

    Convert(dialog, Chart1Folder());
    const std::string chart1Count = std::to_string(sources.size() - 1);
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.front().kind, Tavrik::MessageKind::YesNo);
    EXPECT_EQ(boxes.front().text, "已找到" + chart1Count + "个S57文件，确定要转换吗？");
    EXPECT_EQ(boxes.back().kind, Tavrik::MessageKind::Plain);
    EXPECT_EQ(boxes.back().text, "转换完成！");
    EXPECT_TRUE(Control<QLabel>(dialog, "1013")->text().isEmpty());
    EXPECT_FALSE(projection->isEnabled());  // the collection's projection is fixed now

    boxes.clear();
    Convert(dialog, NoaaFolder());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.front().text, "已找到1个S57文件，确定要转换吗？");
    EXPECT_TRUE(dialog.isVisible());  // the dialog stays for another folder
    // Every cell was on the status line, by its name alone, painted before the next one began.
    for (const auto& [source, name] : sources) {
        const std::string line = "正在处理" + name + "...";
        EXPECT_TRUE(std::find(status.painted.begin(), status.painted.end(), line) != status.painted.end()) << line;
    }

    Tavrik::ChartLibrary& library = Tavrik::GetChartLibrary();
    for (const auto& [source, name] : sources) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(library.HasCell(name));
        EXPECT_TRUE(FileBytes(DataFile(name + ".oec")) == FileBytes(reference / (name + ".oec")));
    }
}

TEST_F(S57ImportDialog, ADuplicateAsksSkipOrReplaceAndStopClosesTheDialog)
{
    TAVRIK_REQUIRE_FILE(NoaaFolder());
    CDlgImport dialog;
    dialog.show();
    Convert(dialog, NoaaFolder());
    ASSERT_TRUE(Tavrik::GetChartLibrary().HasCell("US4MD81M"));
    const auto firstTime = std::filesystem::last_write_time(DataFile("US4MD81M.oec"));

    boxes.clear();
    AnswerSkipOrReplace("1009", false);
    Convert(dialog, NoaaFolder());
    EXPECT_EQ(asked, std::vector<std::string>{"工作空间中已包含名为\"US4MD81M\"的海图"});
    EXPECT_EQ(modalWhileAsked, 1);
    EXPECT_EQ(g_modalOpen, 0);
    ASSERT_FALSE(boxes.empty());
    // The one cell found was skipped: nothing was converted, and the end says so.
    EXPECT_EQ(boxes.back().text, "没有转换任何海图！");
    EXPECT_EQ(std::filesystem::last_write_time(DataFile("US4MD81M.oec")), firstTime);  // skipped

    // "停止" and Escape both end the import, and say so before the dialog closes.
    for (const char* stop : {"3", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(stop != nullptr ? "停止" : "Escape");
        dialog.show();
        boxes.clear();
        AnswerSkipOrReplace(stop, false);
        Convert(dialog, NoaaFolder());
        EXPECT_EQ(dialog.result(), Tavrik::IDCANCEL);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, "导入已停止！已转换0个海图。");
    }
}

TEST_F(S57ImportDialog, RefusesBadInputAndADamagedCellWhileTheOthersImport)
{
    TAVRIK_REQUIRE_FILE(NoaaCell());
    CDlgImport dialog;
    dialog.show();
    struct Refusal {
        std::string folder;
        const char* codePage;
        std::string message;
        // The data exchange's own check tells in a plain box.
        Tavrik::MessageKind kind = Tavrik::MessageKind::Error;
    };
    TempFolder source;
    const Refusal refusals[] = {
        {"", "0", "输入目录不能为空！"},
        {source.File("missing"), "0", "输入目录非法！"},
        {source.Path().string(), "0", "输入目录中没有S57文件！"},
        {source.Path().string(), "437", "字符内码只能是0、936、1252或65001！"},
        {source.Path().string(), "x", "请输入一个整数。", Tavrik::MessageKind::Plain},
    };
    for (const Refusal& refusal : refusals) {
        boxes.clear();
        Convert(dialog, refusal.folder, refusal.codePage);
        ASSERT_EQ(boxes.size(), 1u) << refusal.message;
        EXPECT_EQ(boxes[0].kind, refusal.kind) << refusal.message;
        EXPECT_EQ(boxes[0].text, refusal.message);
    }

    std::filesystem::copy_file(NoaaCell(), source.Path() / "GOOD.000");
    auto bytes = FileBytes(NoaaCell());
    bytes.resize(bytes.size() / 3);
    source.Write("BROKEN.000", std::string(bytes.begin(), bytes.end()));
    boxes.clear();
    Convert(dialog, source.Path(), "65001");
    ASSERT_EQ(boxes.size(), 3u);
    const std::string broken = (source.Path() / "BROKEN.000").string();
    EXPECT_EQ(boxes[1].kind, Tavrik::MessageKind::YesNo);
    EXPECT_EQ(boxes[1].text, "打开\"" + broken + "\"失败，是否继续导入？");
    EXPECT_EQ(boxes[2].text, "转换完成！已转换1个海图，1个未转换。");
    EXPECT_TRUE(Tavrik::GetChartLibrary().HasCell("GOOD"));
    EXPECT_FALSE(Tavrik::GetChartLibrary().HasCell("BROKEN"));
}

// A cell whose updates stop short (its second update cut to 100 bytes, or missing before the
// third) is imported only when the user says so, after a question that names each update not
// applied and why.
TEST_F(S57ImportDialog, AsksBeforeImportingACellWhoseUpdatesStopShort)
{
    TAVRIK_REQUIRE_FILE(NoaaCell("003"));
    TempFolder cut;
    CopyNoaaFiles(cut.Path(), {"000", "001", "002", "003"}, "002", 100);
    TempFolder gap;
    CopyNoaaFiles(gap.Path(), {"000", "001", "003"});
    const std::string head = "海图\"US4MD81M\"的更新未能全部应用：\n只应用到第1号更新，以下更新未应用：\n";
    const std::string tail = "US4MD81M.003：顺序中断：它前面的US4MD81M.002未应用\n是否仍要导入该海图？";
    const std::string cutQuestion = head + "US4MD81M.002：无法读取：数据描述记录的记录头格式错误或超出文件末尾\n" + tail;
    const std::string gapQuestion = head + "US4MD81M.002：缺失：文件夹中没有该更新文件\n" + tail;

    CDlgImport dialog;
    dialog.show();
    for (const auto& [source, question] : {std::pair{&cut, cutQuestion}, std::pair{&gap, gapQuestion}}) {
        boxes.clear();
        Convert(dialog, source->Path());
        ASSERT_EQ(boxes.size(), 3u) << question;
        EXPECT_EQ(boxes[1].kind, Tavrik::MessageKind::YesNo);
        EXPECT_EQ(boxes[1].text, question);
        EXPECT_EQ(boxes[2].text, "没有转换任何海图！");
        EXPECT_FALSE(Tavrik::GetChartLibrary().HasCell("US4MD81M"));
    }

    boxes.clear();
    answerUpdatesMissing = true;
    Convert(dialog, cut.Path());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, cutQuestion);
    EXPECT_EQ(boxes[2].text, "转换完成！");
    EXPECT_TRUE(Tavrik::GetChartLibrary().HasCell("US4MD81M"));
}

}  // namespace
}  // namespace TavrikTest
