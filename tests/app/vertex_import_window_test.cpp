// The coordinate editor's 导入节点 with the real main window: a file whose points are partly off
// the earth (coordinates that are no numbers or lie beyond ±90°/±180°) is listed in the question
// with how many points it left out, and going on stores the points that are on the earth.
#include <QPushButton>

#include <fstream>

#include "app/dialogs/dialog_text.h"
#include "overlays/correction_store.h"
#include "overlays/overlay_records.h"
#include "platform/widgets/file_choosers.h"
#include "tests/app/edit_window_fixture.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::test {
namespace {

class VertexImportWindowTest : public EditWindowTest {};

TEST_F(VertexImportWindowTest, PointsOffTheEarthAreLeftOutAndTheQuestionSaysHowMany)
{
    const std::int32_t id = AddCorrection(kKindLine, "DASH", nullptr);
    ASSERT_GT(id, 0);
    StartEdit(1, id, kEditKindLine, {});
    TempFolder folder;
    const auto file = folder.Path() / "odd.gpx";
    std::ofstream(file, std::ios::binary) << "<gpx><wpt lat=\"38.9\" lon=\"-76.4\"/><wpt lat=\"abc\" lon=\"-76.5\"/>"
                                             "<wpt lat=\"38.95\" lon=\"-76.45\"/><wpt lat=\"200\" lon=\"1\"/></gpx>";
    const ChooserAnswerer previous = SetChooserAnswerer([&file](const ChooserRequest&) {
        return std::vector<std::string>{file.string()};
    });
    for (QPushButton* button : g_objEditor->findChildren<QPushButton*>())
        if (button->text() == Text("导入节点")) QTest::mouseClick(button, Qt::LeftButton);
    SetChooserAnswerer(previous);

    EXPECT_EQ(messages, std::vector<std::string>{"部分数据导入失败，还要继续吗？\r[odd.gpx]2个节点的坐标不是数字或超出范围，未导入！\r"});
    // The answer is yes: the two points on the earth are stored.
    EXPECT_EQ(g_correctionRecords.Find(id)->vertices.size(), 2u);
}

}  // namespace
}  // namespace Tavrik::test
