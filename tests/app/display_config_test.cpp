// The chart window's stored settings: the pixel size, the ratios, the snapping switches and the
// saved view, malformed texts included.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dialogs/display_config.h"
#include "core/mercator_projection.h"
#include "core/view_transform.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

TEST(DisplayConfig, PixelSizeFromTheScreenDiagonal)
{
    // A size of zero gives no usable diagonal, so the result is the 0.2 mm default that the
    // rejected sizes below also yield.
    EXPECT_FLOAT_EQ(PixelSizeFromScreenSize(0, 1920, 1080), 0.2f);
    // 0.5 inch across 1920 x 1080 is below 0.01 mm a pixel: a mistyped size.
    EXPECT_FLOAT_EQ(PixelSizeFromScreenSize(0.5f, 1920, 1080), 0.2f);
    // The diagonal is sqrt(1920² + 1080²) ≈ 2202.9 pixels and 15.6 inches are 396.24 mm, so a
    // pixel measures 396.24 / 2202.9 ≈ 0.17987 mm.
    EXPECT_NEAR(PixelSizeFromScreenSize(15.6f, 1920, 1080), 0.17987, 1e-5);
    // 200 inches would make a pixel about 2.3 mm wide, so the result is bounded above as well as
    // below.
    EXPECT_FLOAT_EQ(PixelSizeFromScreenSize(200.0f, 1920, 1080), 0.2f);
}

TEST(DisplayConfig, RatiosFallBackOnTextsThatAreNoPositiveNumber)
{
    struct Case {
        const char* text;
        float expected;
    };
    // "nan" and "inf" are texts the standard float parsers accept, and infinity even passes a test
    // for being above zero, so a ratio has to be checked for being finite too.
    for (const Case& c : {Case{"0.6", 0.6f}, Case{"0", 0.85f}, Case{"-1", 0.85f}, Case{"abc", 0.85f}, Case{"", 0.85f},
                          Case{"nan", 0.85f}, Case{"inf", 0.85f}}) {
        EXPECT_FLOAT_EQ(RatioOrDefault(c.text, 0.85f), c.expected) << c.text;
    }
}

TEST(DisplayConfig, SnapSettingParsesOnlyTheTwoBooleans)
{
    SnapSetting snap;
    // Both values are the opposite of a fresh SnapSetting's, so the checks below show that each
    // one was really written.
    ASSERT_TRUE(ParseSnapSetting(nlohmann::json::parse(R"({"Snap": false, "SnapToDepth": true})"), snap));
    EXPECT_FALSE(snap.snap);
    EXPECT_TRUE(snap.snapToDepth);
    // Malformed texts leave the setting as it was instead of ending the program.
    for (const char* text : {"", "{", "[true, false]", R"({"Snap": 1, "SnapToDepth": false})", R"({"Snap": true})",
                             "null", R"({"Snap": "true", "SnapToDepth": false})"}) {
        SnapSetting untouched;
        // With exceptions turned off, parse returns a discarded value for "" and "{", so the
        // function must cope with that as well as with wrong types and a missing key.
        EXPECT_FALSE(ParseSnapSetting(nlohmann::json::parse(text, nullptr, false), untouched)) << text;
        EXPECT_TRUE(untouched.snap);
        EXPECT_FALSE(untouched.snapToDepth);
    }
    // snap still holds false and true from the first parse, so the default text has to overwrite
    // both.
    ASSERT_TRUE(ParseSnapSetting(nlohmann::json::parse(DefaultSnapSettingText()), snap));
    EXPECT_TRUE(snap.snap);
    EXPECT_FALSE(snap.snapToDepth);
}

class SavedViewTest : public ::testing::Test {
protected:
    // Each test starts with a config file in its own folder, so no key is stored until the test
    // writes it.
    void SetUp() override { ASSERT_TRUE(config.OpenConfig(folder.File(".tavrik.cfg"))); }
    void TearDown() override { config.Close(); }

    SavedView FirstStart() const
    {
        SavedView view;
        // Uses the same projection object that is handed to ReadSavedView, which lets the tests
        // compare the centres as exact doubles.
        projection.Forward(kFirstStartLongitude, kFirstStartLatitude, view.centerX, view.centerY);
        view.scale = kFirstStartScale;
        return view;
    }

    test::TempFolder folder;
    SqliteBase config;
    MercatorProjection projection;
};

TEST_F(SavedViewTest, FirstStartViewUnlessBothCentresAreStored)
{
    const SavedView first = FirstStart();
    SavedView read = ReadSavedView(config, projection);
    EXPECT_DOUBLE_EQ(read.centerX, first.centerX);
    EXPECT_DOUBLE_EQ(read.centerY, first.centerY);
    EXPECT_DOUBLE_EQ(read.scale, 200000);

    // With only X stored, the view must not mix 1000 with a default Y: the whole first-start
    // centre stays.
    config.SetConfigText("ChartCenterX", "1000");
    read = ReadSavedView(config, projection);
    EXPECT_DOUBLE_EQ(read.centerX, first.centerX);

    config.SetConfigText("ChartCenterY", "2000");
    read = ReadSavedView(config, projection);
    EXPECT_DOUBLE_EQ(read.centerX, 1000);
    EXPECT_DOUBLE_EQ(read.centerY, 2000);
    // No scale was stored, so the first-start scale accompanies the stored centre.
    EXPECT_DOUBLE_EQ(read.scale, 200000);
}

TEST_F(SavedViewTest, ConfigJsonIsReadOnlyWhenItParses)
{
    // A recognisable preset: it must survive both a key that is absent and a text cut off in
    // mid-array.
    nlohmann::json value = nlohmann::json::array({"default"});
    EXPECT_FALSE(ReadConfigJson(config, "ObjectFilter", value));
    config.SetConfigText("ObjectFilter", "[\"DEPARE\", ");
    EXPECT_FALSE(ReadConfigJson(config, "ObjectFilter", value));
    EXPECT_EQ(value, nlohmann::json::array({"default"}));
    config.SetConfigText("ObjectFilter", "[\"DEPARE\", \"LIGHTS\"]");
    ASSERT_TRUE(ReadConfigJson(config, "ObjectFilter", value));
    EXPECT_EQ(value, nlohmann::json::array({"DEPARE", "LIGHTS"}));
}

TEST_F(SavedViewTest, StoredViewComesBackClampedToTheWorld)
{
    // Only X lies outside the world, so it alone comes back as the half size; Y and the scale
    // return unchanged.
    StoreView(config, SavedView{3e7, -1234.5, 50000});
    const SavedView read = ReadSavedView(config, projection);
    EXPECT_NEAR(read.centerX, ViewTransform::kWorldHalfSize, 1e-6);
    EXPECT_DOUBLE_EQ(read.centerY, -1234.5);
    EXPECT_DOUBLE_EQ(read.scale, 50000);
}

}  // namespace
}  // namespace Tavrik
