// The small questions of the imports and of the base map, run modally as the chart module runs
// them and answered from the keyboard and the mouse: Enter takes the default answer, Esc
// cancels, and the answers reach the members.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "app/dialogs/dlg_exchange.h"
#include "app/dialogs/dlg_ref.h"
#include "app/dialogs/dlg_skip_or_replace.h"

namespace Tavrik::test {
namespace {

// Runs `dialog` modally and does `answer` to it once it is up; the run's result.
int RunAnswered(DialogBase& dialog, const std::function<void()>& answer)
{
    QTimer::singleShot(0, &dialog, answer);
    return dialog.DoModal();
}

TEST(ImportChoiceDialogs, TheKindOfDataIsChosenByEnterOrAButtonAndEscChoosesNone)
{
    struct Case {
        const char* what;
        std::function<void(CDlgExchange&)> answer;
        int result;
        std::int32_t choice;
    };
    const Case cases[] = {
        {"Enter", [](CDlgExchange& d) { QTest::keyClick(&d, Qt::Key_Return); }, IDOK, kExchangeShapefile},
        {"Esc", [](CDlgExchange& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL, kExchangeNone},
        {"ENC", [](CDlgExchange& d) { QTest::mouseClick(d.Item<QPushButton>(CDlgExchange::kEnc), Qt::LeftButton); },
         IDOK, kExchangeS57},
        {"AutoCAD",
         [](CDlgExchange& d) { QTest::mouseClick(d.Item<QPushButton>(CDlgExchange::kAutoCad), Qt::LeftButton); }, IDOK,
         kExchangeAutoCad},
        {"取消", [](CDlgExchange& d) { QTest::mouseClick(d.Item<QPushButton>(CDlgExchange::kCancel), Qt::LeftButton); },
         IDCANCEL, kExchangeNone},
    };
    for (const Case& c : cases) {
        CDlgExchange dialog;
        EXPECT_EQ(RunAnswered(dialog, [&] { c.answer(dialog); }), c.result) << c.what;
        EXPECT_EQ(dialog.choice, c.choice) << c.what;
    }
}

TEST(ImportChoiceDialogs, SkipOrReplaceReadsTheApplyToAllCheckAndEscStops)
{
    CDlgSkipOrReplace replace("工作空间中已包含名为\"US4MD81M\"的海图");
    EXPECT_EQ(RunAnswered(replace,
                          [&] {
                              QTest::mouseClick(replace.Item<QCheckBox>(CDlgSkipOrReplace::kApplyToAll), Qt::LeftButton,
                                                {}, QPoint(6, 6));
                              QTest::mouseClick(replace.Item<QPushButton>(CDlgSkipOrReplace::kReplace), Qt::LeftButton);
                          }),
              IDOK);
    EXPECT_EQ(replace.choice, SkipOrReplace::Replace);
    EXPECT_EQ(replace.applyToAll, 1);

    CDlgSkipOrReplace escaped("工作空间中已包含名为\"US4MD81M\"的海图");
    EXPECT_EQ(RunAnswered(escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); }), IDCANCEL);
    EXPECT_EQ(escaped.choice, SkipOrReplace::Stop) << "closed without an answer, the import stops";
    EXPECT_EQ(escaped.applyToAll, 0);
}

// The projection chooser names its list "投影方式"; Enter takes the projection shown, Esc none.
TEST(ImportChoiceDialogs, TheProjectionChooserIsLabelledAndAnswersItsChoice)
{
    CDlgRef chooser;
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("指定空间坐标系"));
    auto* list = chooser.Item<QComboBox>(CDlgRef::kProjectionCombo);
    ASSERT_NE(list, nullptr);
    const QLabel* label = nullptr;
    for (const QLabel* candidate : chooser.findChildren<QLabel*>())
        if (candidate->buddy() == list) label = candidate;
    ASSERT_NE(label, nullptr) << "the list has its label";
    EXPECT_EQ(label->text(), QStringLiteral("投影方式"));
    EXPECT_EQ(RunAnswered(chooser,
                          [&] {
                              list->setCurrentIndex(CDlgRef::kSphere);
                              QTest::keyClick(&chooser, Qt::Key_Return);
                          }),
              IDOK);
    EXPECT_EQ(chooser.result, CDlgRef::kSphere);

    CDlgRef escaped;
    EXPECT_EQ(RunAnswered(escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); }), IDCANCEL);
    EXPECT_EQ(escaped.result, CDlgRef::kCancelled);
}

}  // namespace
}  // namespace Tavrik::test
