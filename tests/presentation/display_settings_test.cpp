// The display settings: start-up values and the changes made through the portrayal link.
#include "presentation/display_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "presentation/portrayal_link.h"

namespace Tavrik {
namespace {

// Stands in for the portrayal engine: records each bracket and what reached the renderer, and
// checks that every change is made inside a bracket.
class RecordingLink final : public PortrayalLink {
public:
    RecordingLink() { SetPortrayalLink(this); }
    ~RecordingLink() override { SetPortrayalLink(nullptr); }
    RecordingLink(const RecordingLink&) = delete;
    RecordingLink& operator=(const RecordingLink&) = delete;

    void UpdateAndRedrawAll(const std::function<void()>& update, const std::function<void()>& after) override {
        ++redraws;
        inBracket = true;
        if (update) {
            update();
        }
        inBracket = false;
        if (after) {
            after();
        }
    }
    void SelectPalette(std::uint8_t scheme) override {
        EXPECT_TRUE(inBracket);
        palettes.push_back(scheme);
    }
    void SetSymbolScale(float scale) override {
        EXPECT_TRUE(inBracket);
        scales.push_back(scale);
    }

    int redraws = 0;
    bool inBracket = false;
    std::vector<std::uint8_t> palettes;
    std::vector<float> scales;
};

TEST(DisplaySettings, StartsWithTheDefaultsAndGroupSwitches) {
    const DisplaySettings settings;
    EXPECT_EQ(settings.twoShades, 0);
    EXPECT_DOUBLE_EQ(settings.safetyDepth, 10.0);
    EXPECT_DOUBLE_EQ(settings.shallowContour, 5.0);
    EXPECT_DOUBLE_EQ(settings.safetyContour, 10.0);
    EXPECT_DOUBLE_EQ(settings.deepContour, 20.0);
    EXPECT_EQ(settings.displayCategory, 2);
    EXPECT_EQ(settings.colorScheme, 0);
    EXPECT_EQ(settings.simplifiedSymbols, 1);
    EXPECT_EQ(settings.symbolizedBoundaries, 1);
    EXPECT_EQ(settings.nationalLanguage, 1);
    EXPECT_EQ(settings.displayDate, -1);
    EXPECT_EQ(settings.showSoundings, 1);
    EXPECT_EQ(settings.showText, 1);
    EXPECT_FLOAT_EQ(settings.symbolRatio, 1.0f);
    EXPECT_FLOAT_EQ(settings.fontRatio, 1.0f);
    EXPECT_FLOAT_EQ(settings.minLineLengthMm, 15.0f);
    EXPECT_FLOAT_EQ(settings.wrapWidthMm, 50.0f);
    EXPECT_EQ(settings.background.byToken, 1);
    EXPECT_EQ(settings.background.token, "NODTA");
    EXPECT_EQ(settings.background.rgba, 0u);
    EXPECT_EQ(settings.background.palette, nullptr);
    EXPECT_TRUE(settings.objectScales.empty());
    EXPECT_TRUE(settings.hiddenCells.empty());

    const std::map<std::int32_t, bool> textGroups = {{11, true}, {21, true}, {23, true}, {24, true},
                                                     {25, true}, {26, true}, {27, true}, {28, true},
                                                     {29, true}, {31, true}, {50, true}, {71, true}};
    EXPECT_EQ(settings.textGroups, textGroups);
    // Group 10 is absent, so its texts are not drawn.
    EXPECT_FALSE(settings.textGroups.contains(10));
    const std::map<std::int32_t, bool> viewingGroups = {{31010, false}, {31011, true}, {33021, true}};
    EXPECT_EQ(settings.viewingGroups, viewingGroups);
    // The program's own object starts the same way, applied directly before any engine exists.
    EXPECT_EQ(g_displaySettings.textGroups, textGroups);
    EXPECT_EQ(g_displaySettings.viewingGroups, viewingGroups);
}

TEST(DisplaySettings, ConstructionGoesThroughTheLinkWhenOneIsInstalled) {
    RecordingLink link;
    const DisplaySettings settings;
    EXPECT_EQ(link.redraws, 6);
    EXPECT_EQ(settings.textGroups.size(), 12u);
}

TEST(DisplaySettings, ByteSettersChangeOnlyWhatDiffers) {
    RecordingLink link;
    DisplaySettings settings;
    link.redraws = 0;

    settings.SetDisplayCategory(2);
    settings.SetSymbolType(true);
    settings.SetBoundaryType(true);
    settings.SetUseNationalLanguage(true);
    EXPECT_EQ(link.redraws, 0);

    settings.SetDisplayCategory(3);
    EXPECT_EQ(settings.displayCategory, 3);
    settings.SetSymbolType(false);
    EXPECT_EQ(settings.simplifiedSymbols, 0);
    settings.SetBoundaryType(false);
    EXPECT_EQ(settings.symbolizedBoundaries, 0);
    settings.SetUseNationalLanguage(false);
    EXPECT_EQ(settings.nationalLanguage, 0);
    EXPECT_EQ(link.redraws, 4);
    EXPECT_TRUE(link.palettes.empty());
    EXPECT_TRUE(link.scales.empty());
}

TEST(DisplaySettings, ColourSchemeSwitchesTheRendererPalette) {
    RecordingLink link;
    DisplaySettings settings;
    link.redraws = 0;
    settings.SetColorScheme(0);
    EXPECT_EQ(link.redraws, 0);
    settings.SetColorScheme(2);
    EXPECT_EQ(settings.colorScheme, 2);
    EXPECT_EQ(link.redraws, 1);
    EXPECT_EQ(link.palettes, (std::vector<std::uint8_t>{2}));
}

TEST(DisplaySettings, RatiosIgnoreNoChangeZeroAndNonFiniteValues) {
    RecordingLink link;
    DisplaySettings settings;
    link.redraws = 0;
    for (float ignored : {1.0f, 1.0000005f, 0.0f, 1e-7f, -1e-7f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
        settings.SetSymbolRatio(ignored);
        settings.SetFontRatio(ignored);
    }
    EXPECT_EQ(link.redraws, 0);
    EXPECT_FLOAT_EQ(settings.symbolRatio, 1.0f);

    settings.SetSymbolRatio(0.85f);
    EXPECT_FLOAT_EQ(settings.symbolRatio, 0.85f);
    EXPECT_EQ(link.scales, (std::vector<float>{0.85f}));
    settings.SetFontRatio(1.25f);
    EXPECT_FLOAT_EQ(settings.fontRatio, 1.25f);
    EXPECT_EQ(link.redraws, 2);
    EXPECT_EQ(link.scales.size(), 1u);
}

TEST(DisplaySettings, WithoutALinkChangesApplyAtOnce) {
    ASSERT_EQ(GetPortrayalLink(), nullptr);
    DisplaySettings settings;
    settings.SetDisplayCategory(1);
    settings.SetColorScheme(1);
    settings.SetSymbolRatio(2.0f);
    EXPECT_EQ(settings.displayCategory, 1);
    EXPECT_EQ(settings.colorScheme, 1);
    EXPECT_FLOAT_EQ(settings.symbolRatio, 2.0f);

    int order = 0;
    int updateAt = 0;
    int afterAt = 0;
    RunPortrayalUpdate([&] { updateAt = ++order; }, [&] { afterAt = ++order; });
    EXPECT_EQ(updateAt, 1);
    EXPECT_EQ(afterAt, 2);
}

}  // namespace
}  // namespace Tavrik
