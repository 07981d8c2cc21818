// The embedded images are found by the ids and types the window asks for, and decode to the
// sizes the drawing code relies on. Each is written to the build folder for a person to look at.
#include "platform/widgets/resource_images.h"

#include <QDir>
#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"

namespace Tavrik::testing {
namespace {

void Keep(const QImage& image, const std::string& name)
{
    const QString folder = QStringLiteral(TAVRIK_BINARY_DIR "/test-output/platform");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

TEST(ResourceImages, IconAndImagesAreFoundByIdAndType)
{
    const QIcon icon = ResourceIcon(kProgramIconId);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().value(0), QSize(128, 128));
    Keep(icon.pixmap(128, 128).toImage(), "icon_128");

    struct Case {
        int id;
        QSize size;
    };
    const Case cases[] = {{168, {24, 48}}, {182, {48, 48}}, {183, {48, 48}}, {184, {48, 48}}, {186, {48, 32}}};
    for (const Case& c : cases) {
        const QImage image = ResourceImage(c.id);
        ASSERT_FALSE(image.isNull()) << c.id;
        EXPECT_EQ(image.size(), c.size) << c.id;
        // Drawn on a transparent ground: the corners show what lies beneath.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.id;
        Keep(image, std::to_string(c.id));
    }
    // The notice marker stands on its tip, the middle of its bottom edge.
    const QImage marker = ResourceImage(168);
    EXPECT_GT(qAlpha(marker.pixel(12, 46)), 128);
    EXPECT_EQ(qAlpha(marker.pixel(2, 46)), 0);
}

TEST(ResourceImages, UnknownIdsAndWrongTypesAreMissing)
{
    EXPECT_TRUE(ResourceImage(9999).isNull());
    EXPECT_TRUE(ResourceIcon(168).isNull());
    EXPECT_TRUE(ResourceImage(kProgramIconId).isNull());
    EXPECT_FALSE(FindResource("168", "PNG").empty());
    EXPECT_TRUE(FindResource("168").empty());
}

}  // namespace
}  // namespace Tavrik::testing
