// The pixel reserve: buffers written ahead on a thread, handed to images of a fitting size.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "ui/canvas/pixel_reserve.h"

namespace Tavrik {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Waits, for a few seconds at most, until the reserve's thread has written `bytes`.
bool WaitForReady(std::size_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PixelReserve::ReadyBytes() < bytes) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PixelReserveTest : public ::testing::Test {
protected:
    // Other tests' images may have left buffers kept.
    void SetUp() override { PixelReserve::Stop(); }
    void TearDown() override { PixelReserve::Stop(); }
};

TEST_F(PixelReserveTest, HandsOutTheSmallestFittingBufferZeroedAndNeverOneTwiceTooLarge) {
    PixelReserve::Start({8 * kMiB, 3 * kMiB});
    ASSERT_TRUE(WaitForReady(12 * kMiB));  // 3 MiB is rounded up to 4
    // A second start while the reserve is held changes nothing.
    PixelReserve::Start({64 * kMiB});

    EXPECT_EQ(PixelReserve::Take(2 * kMiB).memory, nullptr) << "4 MiB is twice too large for 2 MiB";
    EXPECT_EQ(PixelReserve::Take(9 * kMiB).memory, nullptr);
    EXPECT_EQ(PixelReserve::Take(0).memory, nullptr);

    const PixelReserve::Buffer small = PixelReserve::Take(3 * kMiB);
    ASSERT_NE(small.memory, nullptr);
    EXPECT_EQ(small.bytes, 4 * kMiB);
    EXPECT_TRUE(small.zeroed);
    EXPECT_EQ(PixelReserve::ReadyBytes(), 8 * kMiB) << "the 4 MiB buffer, not the 8 MiB one";
    const auto* bytes = static_cast<const std::uint8_t*>(small.memory);
    EXPECT_TRUE(std::all_of(bytes, bytes + 4 * kMiB, [](std::uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small.memory) % (2 * kMiB), 0u);
    PixelReserve::FreeLarge(small);
    EXPECT_EQ(PixelReserve::Take(3 * kMiB).memory, nullptr) << "a buffer is handed out once";
    // Stop in TearDown frees the 8 MiB buffer never taken.
}

TEST_F(PixelReserveTest, AWindowSizedImageTakesItsBufferAndDrawsOnIt) {
    testing::EnsureGuiApplication();
    PixelReserve::Start({4 * kMiB, 1920 * 1080 * 4, 8 * kMiB});
    ASSERT_TRUE(WaitForReady(4 * kMiB + 2 * 8 * kMiB));

    Image image;
    ASSERT_TRUE(image.Create(1920, 1080));
    EXPECT_EQ(PixelReserve::ReadyBytes(), 4 * kMiB + 8 * kMiB);
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&image));
    PixelRect bounds{};
    EXPECT_FALSE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, bounds)) << "a reserved image starts transparent";

    Canvas canvas;
    ASSERT_TRUE(canvas.BeginImage(image));
    canvas.BeginDraw();
    canvas.Clear(10, 20, 30, 255);
    canvas.EndDraw();
    canvas.ReleaseTarget();
    ImageLock after;
    ASSERT_TRUE(after.Lock(&image));
    const std::uint8_t* last = after.Data() + after.Stride() * 1079 + 1919 * 4;
    EXPECT_EQ(last[0], 30);
    EXPECT_EQ(last[2], 10);
    EXPECT_EQ(last[3], 255);

    // A small image leaves the reserve alone.
    Image symbol;
    ASSERT_TRUE(symbol.Create(64, 64));
    EXPECT_EQ(PixelReserve::ReadyBytes(), 4 * kMiB + 8 * kMiB);
}

// An image that lets its buffer go hands it to the next image of a fitting size, which starts
// transparent all the same; what is kept stays within its bound, the buffers kept longest freed
// first.
TEST_F(PixelReserveTest, AReleasedBufferServesTheNextImageOfAFittingSizeWithinTheKeptBound) {
    testing::EnsureGuiApplication();
    const auto pixelsOf = [](Image& image) {
        ImageLock lock;
        return lock.Lock(&image) ? lock.Data() : nullptr;
    };
    Image first;
    ASSERT_TRUE(first.Create(2000, 1500));
    std::uint8_t* firstPixels = pixelsOf(first);
    ASSERT_NE(firstPixels, nullptr);
    std::memset(firstPixels, 0x7F, std::size_t{2000} * 1500 * 4);

    // A slightly smaller size fits the same 12 MiB buffer: the image lets the old one go first.
    ASSERT_TRUE(first.Create(1990, 1480));
    EXPECT_EQ(pixelsOf(first), firstPixels);
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&first));
    PixelRect bounds{};
    EXPECT_FALSE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, bounds)) << "a reused buffer is cleared";
    first.Reset();
    EXPECT_EQ(PixelReserve::ReadyBytes(), 12 * kMiB);

    Image second;
    ASSERT_TRUE(second.Create(1900, 1600));
    EXPECT_EQ(pixelsOf(second), firstPixels) << "another image takes the buffer let go";
    EXPECT_EQ(PixelReserve::ReadyBytes(), 0u);
    EXPECT_EQ(PixelReserve::Take(1 * kMiB).memory, nullptr) << "small sizes are not the reserve's";

    // Buffers let go beyond the bound push out those kept longest.
    const std::size_t each = 32 * kMiB;
    std::vector<Image> images(PixelReserve::kKeptBytes / each + 2);
    for (Image& image : images) {
        ASSERT_TRUE(image.Create(4096, static_cast<std::int32_t>(each / (4096 * 4))));
    }
    images.clear();
    EXPECT_LE(PixelReserve::ReadyBytes(), PixelReserve::kKeptBytes);
    EXPECT_GT(PixelReserve::ReadyBytes(), PixelReserve::kKeptBytes - each);
}

// An image larger than every buffer kept is mapped anew, and the kept buffers smaller than it go
// back first; a larger one kept stays for an image it fits.
TEST_F(PixelReserveTest, ABufferMappedAnewSendsBackTheSmallerOnesKept) {
    testing::EnsureGuiApplication();
    auto small = std::make_unique<Image>();
    auto large = std::make_unique<Image>();
    ASSERT_TRUE(small->Create(1024, 1024));  // 4 MiB
    ASSERT_TRUE(large->Create(4096, 2048));  // 32 MiB
    small.reset();
    large.reset();
    ASSERT_EQ(PixelReserve::ReadyBytes(), 36 * kMiB);
    Image middle;
    ASSERT_TRUE(middle.Create(2048, 1024));  // 8 MiB: neither fits
    EXPECT_EQ(PixelReserve::ReadyBytes(), 32 * kMiB) << "the smaller one kept went back, the larger stays";
    Image grown;
    ASSERT_TRUE(grown.Create(4096, 4096));  // 64 MiB
    EXPECT_EQ(PixelReserve::ReadyBytes(), 0u);
}

// Buffers are mapped apart from the heap and counted while an image holds them; one let go is
// kept for the next image, and a view at rest gives back every buffer ready: those written for
// the first frames that no image took, and those kept.
TEST_F(PixelReserveTest, BuffersLieOutsideTheHeapAndARestGivesBackWhatIsReady) {
    testing::EnsureGuiApplication();
    PixelReserve::Start({32 * kMiB});
    ASSERT_TRUE(WaitForReady(32 * kMiB));
    const std::size_t heapBefore = mallinfo2().uordblks;
    const std::size_t lentBefore = PixelReserve::LentBytes();
    auto image = std::make_unique<Image>();
    ASSERT_TRUE(image->Create(2000, 1500));
    EXPECT_EQ(PixelReserve::LentBytes() - lentBefore, 12 * kMiB);
    EXPECT_LT(mallinfo2().uordblks, heapBefore + kMiB) << "the pixels are not the heap's";
    image.reset();
    EXPECT_EQ(PixelReserve::LentBytes(), lentBefore);
    EXPECT_EQ(PixelReserve::ReadyBytes(), 44 * kMiB) << "kept for the next image";

    Image next;
    ASSERT_TRUE(next.Create(2000, 1500));
    EXPECT_EQ(PixelReserve::ReadyBytes(), 32 * kMiB) << "the buffer let go serves the next image";
    EXPECT_EQ(PixelReserve::LentBytes() - lentBefore, 12 * kMiB);
    next.Reset();

    EXPECT_EQ(PixelReserve::GiveBack(), 44 * kMiB) << "the first frames' buffer no image took, and the one kept";
    EXPECT_EQ(PixelReserve::ReadyBytes(), 0u);
    EXPECT_EQ(PixelReserve::LentBytes(), lentBefore);
}

}  // namespace
}  // namespace Tavrik
