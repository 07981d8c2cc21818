// The choosers' seam, the framework's filter form in Qt's, the default suffix of a saved name,
// and a real chooser on the offscreen platform, with Qt's texts in Chinese.
#include "platform/widgets/file_choosers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/widgets/modal_state.h"
#include "platform/widgets/qt_translations.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::testing {
namespace {

// Answers every chooser with fixed paths for one test and records the requests.
class AnsweredChoosers {
public:
    explicit AnsweredChoosers(std::vector<std::string> answer)
    {
        // The callback holds `this`, so the object must stay where it is while installed. It keeps
        // its own copy of the answer and returns the same paths for each request.
        previous_ = SetChooserAnswerer([this, answer](const ChooserRequest& request) {
            requests.push_back(request);
            modalWhileUp.push_back(g_modalOpen);
            return answer;
        });
    }
    // Puts back the answerer found at construction, so nested objects unwind correctly when
    // destroyed in reverse order.
    ~AnsweredChoosers() { SetChooserAnswerer(std::move(previous_)); }
    std::vector<ChooserRequest> requests;
    std::vector<int> modalWhileUp;

private:
    ChooserAnswerer previous_;
};

TEST(FileChoosers, SeamSeesTheRequestAndAnswers)
{
    {
        AnsweredChoosers choosers({"/tmp/a.gpx", "/tmp/b.gpx"});
        EXPECT_EQ(ChooseOpenFiles(nullptr, "GPS exchange (*.gpx)|*.gpx||"),
                  (std::vector<std::string>{"/tmp/a.gpx", "/tmp/b.gpx"}));
        // A chooser for a single path takes the first of the two answered.
        EXPECT_EQ(ChooseOpenFile(nullptr, "Shape文件(*.shp)|*.shp||"), "/tmp/a.gpx");
        EXPECT_EQ(ChooseFolder(nullptr, "请选择输出的文件目录："), "/tmp/a.gpx");
        ASSERT_EQ(choosers.requests.size(), 3u);
        EXPECT_EQ(choosers.requests[0].kind, ChooserKind::OpenFiles);
        EXPECT_EQ(choosers.requests[0].filter, "GPS exchange (*.gpx)|*.gpx||");
        EXPECT_EQ(choosers.requests[1].kind, ChooserKind::OpenFile);
        EXPECT_EQ(choosers.requests[2].kind, ChooserKind::Folder);
        EXPECT_EQ(choosers.requests[2].title, "请选择输出的文件目录：");
        EXPECT_EQ(choosers.modalWhileUp, (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(g_modalOpen, 0);
    }
    {
        // An empty answer stands for a cancelled chooser: the multiple form returns an empty list,
        // the others no value.
        AnsweredChoosers cancelled({});
        EXPECT_TRUE(ChooseOpenFiles(nullptr, "").empty());
        EXPECT_FALSE(ChooseOpenFile(nullptr, ""));
        EXPECT_FALSE(ChooseSaveFile(nullptr, "", "json"));
        EXPECT_FALSE(ChooseFolder(nullptr, ""));
    }
}

TEST(FileChoosers, SavedNameGetsTheDefaultSuffix)
{
    struct Case {
        const char* answer;
        const char* suffix;
        const char* saved;
    };
    // The suffix may come with or without its dot. A name that already has one keeps it, as
    // route.txt does. The dot in the folder v1.2 does not count, so route there still gets .gpx,
    // and an empty suffix adds nothing.
    const Case cases[] = {
        {"/tmp/route", ".gpx", "/tmp/route.gpx"},
        {"/tmp/settings", "json", "/tmp/settings.json"},
        {"/tmp/route.txt", ".gpx", "/tmp/route.txt"},
        {"/tmp/v1.2/route", ".gpx", "/tmp/v1.2/route.gpx"},
        {"/tmp/route", "", "/tmp/route"},
    };
    for (const Case& c : cases) {
        AnsweredChoosers choosers({c.answer});
        EXPECT_EQ(ChooseSaveFile(nullptr, "GPS exchange (*.gpx)|*.gpx||", c.suffix, "航线1", false), c.saved);
        ASSERT_EQ(choosers.requests.size(), 1u);
        EXPECT_EQ(choosers.requests[0].proposedName, "航线1");
        EXPECT_FALSE(choosers.requests[0].overwritePrompt);
    }
}

TEST(FileChoosers, FrameworkFiltersBecomeQtFilters)
{
    struct Case {
        const char* filter;
        const char* qt;
    };
    // The framework's form is name|patterns pairs closed by a double bar. A name that already
    // shows its pattern in brackets is kept as it is; otherwise the patterns are appended, with
    // the semicolons between them turned into spaces: Images with *.png;*.jpg becomes Images
    // (*.png *.jpg).
    const Case cases[] = {
        {"GPS exchange (*.gpx)|*.gpx||", "GPS exchange (*.gpx)"},
        {"json文件(*.json)|*.json||", "json文件(*.json)"},
        {"Images|*.png;*.jpg|All|*.*||", "Images (*.png *.jpg);;All (*.*)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.filter).toStdString(), c.qt) << c.filter;
}

// A real save chooser, answered by typing a name and Enter.
TEST(FileChoosers, RealSaveChooserTakesATypedName)
{
    test::TempFolder folder;
    const std::string typed = (folder.Path() / "exported").string();
    // Queued first because the chooser blocks until it is answered; the callback then runs inside
    // the chooser's own event loop, where it is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        // The edit is found by the object name Qt's own dialog gives it, which a native chooser
        // would not offer.
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name != nullptr) {
            name->setText(QString::fromStdString(typed));
            QTest::keyClick(name, Qt::Key_Return);
        }
        // If Enter did not close the chooser, rejecting it lets ChooseSaveFile return, so the test
        // fails instead of hanging.
        if (dialog->isVisible()) dialog->reject();
    });
    EXPECT_EQ(ChooseSaveFile(nullptr, "json文件(*.json)|*.json||", "json"), typed + ".json");
}

// With Qt's translations loaded, as the program loads them at start, a real open chooser speaks
// the window's Chinese: its buttons and labels are Qt's own texts.
TEST(FileChoosers, RealChooserShowsQtsTextsInChinese)
{
    QTranslator* translator = InstallQtChineseTranslations(*QCoreApplication::instance());
    // Null means the translations could not be loaded, and the texts compared below would then not
    // be Chinese.
    if (translator == nullptr) GTEST_SKIP() << "Qt's translations are not installed (tools/setup.sh installs them)";
    std::vector<QString> buttons;
    QString fileNameLabel;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        // Keeps the event loop running for a moment so that the dialog is laid out and painted
        // before its picture is taken.
        QTest::qWait(200);
        // The texts are copied while the dialog is up, because the checks run only after the
        // chooser has returned.
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) buttons.push_back(button->text());
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) fileNameLabel = label->text();
        dialog->grab().save(QString::fromStdString(std::string(TAVRIK_BINARY_DIR) + "/tests/file_chooser_zh.png"));
        dialog->reject();
    });
    EXPECT_FALSE(ChooseOpenFile(nullptr, "Shape文件(*.shp)|*.shp||"));
    // The translator works on the whole application, so it is removed before the checks; otherwise
    // later tests in the same process would see Chinese texts too.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    // The ampersands mark the keyboard shortcuts and are part of the text Qt returns.
    EXPECT_EQ(buttons, (std::vector<QString>{QStringLiteral("打开(&O)"), QStringLiteral("取消")}));
    EXPECT_EQ(fileNameLabel, QStringLiteral("文件名称(&N)："));
}

}  // namespace
}  // namespace Tavrik::testing
