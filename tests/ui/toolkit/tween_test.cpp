// Tweens and the easing table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/toolkit/ui_tween.h"

namespace Tavrik::testing {
namespace {

// Checks the easing functions as plain calls on time, start value, change and duration, then
// drives uiTween objects by hand through Start, Step and Stop. The easing tests share one table of
// named curves for the end points and spot-check single values beside it. The tween tests use
// callbacks that append to a log or set a counter, so both the values delivered and the order of
// calls can be compared.
struct EasingCase {
    const char* name;
    uiEasing easing;
};

const std::vector<EasingCase> kEasings = {
    {"Linear", &uiEaseLinear},         {"InQuad", &uiEaseInQuad},         {"OutQuad", &uiEaseOutQuad},
    {"InOutQuad", &uiEaseInOutQuad},   {"InCubic", &uiEaseInCubic},       {"OutCubic", &uiEaseOutCubic},
    {"InOutCubic", &uiEaseInOutCubic}, {"InQuart", &uiEaseInQuart},       {"OutQuart", &uiEaseOutQuart},
    {"InOutQuart", &uiEaseInOutQuart}, {"InQuint", &uiEaseInQuint},       {"OutQuint", &uiEaseOutQuint},
    {"InOutQuint", &uiEaseInOutQuint}, {"InSine", &uiEaseInSine},         {"OutSine", &uiEaseOutSine},
    {"InOutSine", &uiEaseInOutSine},   {"InExpo", &uiEaseInExpo},         {"OutExpo", &uiEaseOutExpo},
    {"InOutExpo", &uiEaseInOutExpo},   {"InCirc", &uiEaseInCirc},         {"OutCirc", &uiEaseOutCirc},
    {"InOutCirc", &uiEaseInOutCirc},   {"InElastic", &uiEaseInElastic},   {"OutElastic", &uiEaseOutElastic},
    {"InOutElastic", &uiEaseInOutElastic}, {"InBack", &uiEaseInBack},     {"OutBack", &uiEaseOutBack},
    {"InOutBack", &uiEaseInOutBack},   {"InBounce", &uiEaseInBounce},     {"OutBounce", &uiEaseOutBounce},
    {"InOutBounce", &uiEaseInOutBounce},
};

TEST(EasingTest, EveryCurveRunsFromStartToEnd)
{
    // Linear plus ten families in In, Out and InOut form gives 1 + 10 × 3 = 31, so a row dropped
    // from the table fails here instead of going untested.
    ASSERT_EQ(kEasings.size(), 31u);
    for (const EasingCase& c : kEasings) {
        // Adds the curve's name to a failure message, which would otherwise not tell which pass of
        // the loop failed.
        SCOPED_TRACE(c.name);
        // From 10 to 30 over 0.8 s.
        EXPECT_NEAR(c.easing(0, 10, 20, 0.8f), 10, 1e-4);
        EXPECT_NEAR(c.easing(0.8f, 10, 20, 0.8f), 30, 1e-4);
    }
}

TEST(EasingTest, ExactEndsWhereTheTableSaysSo)
{
    // EXPECT_EQ demands the exact float here, while EXPECT_FLOAT_EQ below allows a few units of
    // rounding.
    EXPECT_EQ(uiEaseInExpo(0, 3, 5, 1), 3.0f);
    EXPECT_EQ(uiEaseOutExpo(0, 3, 5, 1), 3.0f);
    EXPECT_EQ(uiEaseOutExpo(1, 3, 5, 1), 8.0f);
    EXPECT_EQ(uiEaseInOutExpo(2, 3, 5, 2), 8.0f);
    EXPECT_EQ(uiEaseOutElastic(1, 3, 5, 1), 8.0f);
    EXPECT_FLOAT_EQ(uiEaseOutBounce(1, 0, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(uiEaseOutCubic(0.5f, 0, 8, 1), 7.0f);  // (−0.5)³ + 1 = 0.875
    // A quarter of the way is half of the first half: 8 / 2 × 0.5² = 1.
    EXPECT_FLOAT_EQ(uiEaseInOutQuad(0.25f, 0, 8, 1), 1.0f);
    EXPECT_LT(uiEaseInBack(0.2f, 0, 1, 1), 0.0f);  // backs off before it starts
}

TEST(TweenTest, StepsDeliverTheEndValueThenFinishOnce)
{
    uiTween tween;
    std::vector<std::string> log;
    tween.from = 0;
    tween.to = 100;
    tween.duration = 1;
    tween.onUpdate = [&log](float value) { log.push_back("update " + std::to_string(static_cast<int>(value))); };
    tween.onFinish = [&log] { log.push_back("finish"); };
    tween.Step(0.5f);
    EXPECT_TRUE(log.empty());  // not started
    tween.Start();
    tween.Step(0.5f);
    // Overshoots the 0.5 s that remain: the value stops at 100 and the finish follows in the same
    // step, so the next Step adds nothing to the log.
    tween.Step(2);
    tween.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"update 50", "update 100", "finish"}));
    EXPECT_TRUE(tween.IsOver());
}

TEST(TweenTest, ZeroDurationNeverUpdates)
{
    uiTween tween;
    bool updated = false;
    tween.onUpdate = [&updated](float) { updated = true; };
    // The duration keeps its default here, so this case depends on what that default is.
    tween.Start();
    tween.Step(1);
    EXPECT_FALSE(updated);
}

TEST(TweenTest, PingPongTurnsAfterItsDelay)
{
    uiTween tween;
    std::vector<std::string> log;
    tween.from = 0;
    tween.to = 10;
    tween.duration = 1;
    tween.repeatMode = uiTween::kPingPong;
    tween.repeatDelay = 0.5f;
    tween.reverseEasing = &uiEaseInQuad;
    tween.onUpdate = [&log](float value) { log.push_back("update " + std::to_string(static_cast<int>(value))); };
    tween.onRepeat = [&log] { log.push_back("repeat"); };
    tween.Start();
    tween.Step(1);
    tween.Step(0.25f);  // waiting
    // 0.25 + 0.25 is exact in binary, so the wait ends on this very step, which logs the repeat
    // and then the new leg's first value.
    tween.Step(0.25f);  // the delay is over: a new leg from the old end value
    tween.Step(0.5f);
    // The last value is 7.5, which the cast to int in the callback cuts to 7.
    EXPECT_EQ(log, (std::vector<std::string>{"update 10", "repeat", "update 10", "update 7"}));
    EXPECT_EQ(tween.easing, &uiEaseInQuad);  // 10 − 10 × 0.25
}

TEST(TweenTest, StopReportsOnce)
{
    uiTween tween;
    int stops = 0;
    tween.onStop = [&stops] { ++stops; };
    // Stopping a tween that was never started must stay silent.
    tween.Stop();
    EXPECT_EQ(stops, 0);
    tween.duration = 1;
    tween.Start();
    tween.Stop();
    tween.Stop();
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace Tavrik::testing
