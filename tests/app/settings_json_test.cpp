// The settings dialog's JSON texts: stored values read with their defaults when malformed, and
// the exported file's exact keys and number forms.
#include "app/dialogs/settings_json.h"

#include <gtest/gtest.h>

namespace Tavrik {
namespace {

// Expected texts are spelled out in full, so a moved key or another number form fails. One test
// refuses malformed texts, then takes a good one through the parser and back; the other exports a
// filled struct.
TEST(SettingsJson, MalformedMapFrameKeepsTheDefaults)
{
    // Well-formed JSON is refused too: 1 is no boolean, and the last text lacks FrameName. Its
    // false must not leak into the setting either.
    for (const char* text : {"", "not json", "[]", "{\"MapFrame\":1,\"FrameName\":true}", "{\"MapFrame\":false}"}) {
        MapFrameSetting setting;
        EXPECT_FALSE(ParseMapFrame(text, setting)) << text;
        EXPECT_TRUE(setting.mapFrame);
        EXPECT_TRUE(setting.frameName);
    }
    MapFrameSetting setting;
    ASSERT_TRUE(ParseMapFrame("{\"FrameName\":false,\"MapFrame\":true}", setting));
    EXPECT_TRUE(setting.mapFrame);
    EXPECT_FALSE(setting.frameName);
    EXPECT_EQ(MapFrameText(setting), "{\"FrameName\":false,\"MapFrame\":true}");
    EXPECT_EQ(SnapSettingText(true, false), "{\"Snap\":true,\"SnapToDepth\":false}");
}

TEST(SettingsJson, TheExportHoldsTheTenKeysInByteOrder)
{
    ExportedSettings shown;
    // 15.6 has no exact float; widened to double it prints as 15.600000381469727.
    shown.screenSize = 15.6f;
    shown.symbolRatio = 0.85f;
    shown.fontRatio = 1.0f;
    shown.displayCategory = 3;
    shown.simplified = false;
    shown.colorScheme = 2;
    shown.frameName = false;
    EXPECT_EQ(SettingsExportText(shown),
              "{\"ColorScheme\":2,\"DisplayCategory\":3,\"FontRatio\":1.0,\"FrameName\":false,\"MapFrame\":true,"
              "\"National\":false,\"ScreenSize\":15.600000381469727,\"Simplified\":false,"
              "\"SymbolRatio\":0.8500000238418579,\"Symbolized\":true}");
}

}  // namespace
}  // namespace Tavrik
