// The pause bracket between the UI thread and the render thread.
#include "portrayal/view/render_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_render_loop.h"

namespace Tavrik {
namespace {

using testing::FakeRenderLoop;
using testing::PauseState;

TEST(RenderThread, DoesNothingBeforeTheEngineStarts) {
    ASSERT_EQ(g_renderMode, 0);
    EXPECT_FALSE(RenderThread::IsRunning());
    RenderThread::RequestPause();
    EXPECT_EQ(PauseState(), kRenderRunning);
    EXPECT_FALSE(g_abortFrame);
    RenderThread::WaitUntilPaused();  // returns at once
    RenderThread::Resume();
    RenderThread::Wake();
    EXPECT_FALSE(RenderThread::AbortRequested());
}

TEST(RenderThread, BracketHoldsTheThreadBetweenPasses) {
    FakeRenderLoop loop;
    ASSERT_TRUE(RenderThread::IsRunning());
    ASSERT_TRUE(loop.MakesPasses(2));

    RenderThread::RequestPause();
    EXPECT_TRUE(RenderThread::AbortRequested());
    RenderThread::WaitUntilPaused();
    EXPECT_EQ(PauseState(), kRenderPaused);
    const int standing = loop.passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(loop.passes, standing);
    // Brackets do not nest: a second request changes nothing.
    RenderThread::RequestPause();
    EXPECT_EQ(PauseState(), kRenderPaused);

    RenderThread::Resume();
    EXPECT_EQ(PauseState(), kRenderRunning);
    EXPECT_TRUE(loop.MakesPasses(2));
}

TEST(RenderThread, ResumeBeforeTheThreadNoticedReturnsToRunning) {
    FakeRenderLoop loop;
    RenderThread::RequestPause();
    RenderThread::Resume();
    EXPECT_EQ(PauseState(), kRenderRunning);
    EXPECT_TRUE(loop.MakesPasses(3));
}

TEST(RenderThread, GuardResumesEvenWhenTheChangeThrows) {
    FakeRenderLoop loop;
    EXPECT_THROW(
        {
            RenderPauseGuard pause;
            EXPECT_EQ(PauseState(), kRenderPaused);
            throw std::runtime_error("change failed");
        },
        std::runtime_error);
    EXPECT_EQ(PauseState(), kRenderRunning);
    EXPECT_TRUE(loop.MakesPasses(2));
}

}  // namespace
}  // namespace Tavrik
