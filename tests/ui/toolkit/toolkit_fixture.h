// Shared pieces of the toolkit tests: clocks that only move when told, and a host on a display
// of 0.25 mm per pixel with views built in one call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik::testing {

// Both toolkit clocks, advanced together by the test.
class ManualClocks : public UiClocks {
public:
    ManualClocks() : previous_(SetUiClocks(this)) {}
    ~ManualClocks() override { SetUiClocks(previous_); }
    ManualClocks(const ManualClocks&) = delete;
    ManualClocks& operator=(const ManualClocks&) = delete;

    std::int64_t SystemMs() override { return system_; }
    std::int64_t SteadyMs() override { return steady_; }
    void Advance(std::int64_t ms)
    {
        system_ += ms;
        steady_ += ms;
    }

private:
    UiClocks* previous_;
    std::int64_t system_ = 1'700'000'000'000;
    std::int64_t steady_ = 5'000'000;
};

// A host of 400 × 300 pixels at 0.25 mm per pixel (4 pixels per millimetre), with the clocks
// under the test's control.
class ToolkitTest : public ::testing::Test {
public:
    static constexpr float kScale = 0.25f;
    static constexpr float kPixelsPerMm = 4.0f;

    ToolkitTest()
    {
        host.scale = kScale;
        host.root.frame = RectF{0, 0, 400, 300};
    }

    // A plain view (or a view of type T) whose rules place it at a fixed pixel frame in the root.
    template <typename T = uiView>
    static std::unique_ptr<T> MakeBox(float left, float top, float right, float bottom, std::uint32_t id = kNoViewId)
    {
        auto view = std::make_unique<T>();
        view->id = id;
        view->SetX(uiRule::Relative(0, 0, 0, kUnitPixels, left));
        view->SetWidth(uiRule::Fixed(kUnitPixels, right - left));
        view->SetY(uiRule::Relative(0, 0, 0, kUnitPixels, top));
        view->SetHeight(uiRule::Fixed(kUnitPixels, bottom - top));
        return view;
    }

protected:
    // MakeBox added to `group` (the root by default).
    uiView* AddBox(float left, float top, float right, float bottom, uiGroup* group = nullptr)
    {
        auto view = MakeBox(left, top, right, bottom);
        uiView* raw = view.get();
        EXPECT_TRUE((group != nullptr ? group : &host.root)->Adopt(std::move(view)));
        return raw;
    }

    // Steps the host's timer `ms` milliseconds on, 10 ms at a time.
    void Run(std::int64_t ms)
    {
        for (std::int64_t t = 0; t < ms; t += 10) {
            clocks.Advance(10);
            host.OnTimer();
        }
    }

    // A press at one point and a release at another, `holdMs` apart.
    void Tap(float x, float y, std::int64_t holdMs = 50)
    {
        host.OnLeftDown(x, y);
        Run(holdMs);
        host.OnLeftUp(x, y);
    }

    ManualClocks clocks;
    uiHost host;
};

}  // namespace Tavrik::testing
