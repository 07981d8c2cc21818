// A render layer's per-frame snapshot: a frame sees one published value whole, however often the
// UI thread publishes while it draws, and a value lives as long as a frame holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portrayal/frames/frame_snapshot.h"

namespace {

TEST(FrameSnapshot, AFrameDrawsOneConsistentValueWhileTheUiThreadPublishes)
{
    Tavrik::FrameSnapshot<std::vector<int>> snapshot;
    EXPECT_EQ(snapshot.Take(), nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> framesSeeingValues{0};
    std::atomic<bool> torn{false};
    // The "render thread": takes a value per frame and reads it slowly.
    std::thread render([&] {
        while (!done.load()) {
            const auto frame = snapshot.Take();
            if (frame == nullptr || frame->empty()) continue;
            const int first = frame->front();
            for (const int value : *frame) {
                if (value != first) torn = true;
            }
            ++framesSeeingValues;
        }
    });
    for (int generation = 1; generation <= 2000; ++generation) {
        snapshot.Publish(std::vector<int>(257, generation));
        if (generation % 500 == 0) snapshot.Clear();
    }
    // Let the reader see at least one value before stopping it.
    snapshot.Publish(std::vector<int>(257, -1));
    while (framesSeeingValues.load() == 0) std::this_thread::yield();
    done = true;
    render.join();
    EXPECT_FALSE(torn.load());
}

TEST(FrameSnapshot, ATakenValueOutlivesLaterPublishes)
{
    Tavrik::FrameSnapshot<std::vector<int>> snapshot;
    snapshot.Publish({1, 2, 3});
    const auto frame = snapshot.Take();
    snapshot.Publish({4});
    snapshot.Clear();
    EXPECT_EQ(*frame, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(snapshot.Take()->empty());
}

}  // namespace
