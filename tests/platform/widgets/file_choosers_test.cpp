// The choosers' seam, the framework's filter form in Qt's, the default suffix of a saved name,
// and a real chooser on the offscreen platform.
#include "platform/widgets/file_choosers.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/widgets/modal_state.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::testing {
namespace {

// Answers every chooser with fixed paths for one test and records the requests.
class AnsweredChoosers {
public:
    explicit AnsweredChoosers(std::vector<std::string> answer)
    {
        previous_ = SetChooserAnswerer([this, answer](const ChooserRequest& request) {
            requests.push_back(request);
            modalWhileUp.push_back(g_modalOpen);
            return answer;
        });
    }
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
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name != nullptr) {
            name->setText(QString::fromStdString(typed));
            QTest::keyClick(name, Qt::Key_Return);
        }
        if (dialog->isVisible()) dialog->reject();
    });
    EXPECT_EQ(ChooseSaveFile(nullptr, "json文件(*.json)|*.json||", "json"), typed + ".json");
}

}  // namespace
}  // namespace Tavrik::testing
