// The PNG writer: what it writes reads back, in Qt and in a reader of our own apart from Qt, to
// exactly the pixels Qt's own PNG writer gives for the same image; broken writes leave no file.
#include "ui/canvas/png_encoder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/overlays/command_runner.h"
#include "tests/support/gui_application.h"
#include "tests/support/temp_folder.h"
#include "ui/canvas/image.h"
#include "ui/canvas/qt_objects.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A premultiplied pixel (bytes B, G, R, A) of straight colour r, g, b with alpha a.
std::uint32_t Premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return (a << 24) | (r * a / 255 << 16) | (g * a / 255 << 8) | (b * a / 255);
}

// A cheap, repeatable stream of numbers for noise.
std::uint32_t Noise(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

using Painting = std::function<std::uint32_t(int x, int y, std::uint32_t& noise)>;

// Alpha values where un-premultiplying rounds differently, transparent and opaque among them.
std::uint32_t AnyAlpha(std::uint32_t& noise)
{
    static const std::uint32_t kAlphas[] = {0, 1, 2, 3, 17, 64, 127, 128, 129, 200, 254, 255};
    return kAlphas[Noise(noise) % std::size(kAlphas)];
}

std::uint32_t RandomPixel(int, int, std::uint32_t& noise)
{
    return Premultiplied(Noise(noise) & 0xFF, Noise(noise) & 0xFF, Noise(noise) & 0xFF, AnyAlpha(noise));
}

// Like a chart frame: flat sea and land areas, a gradient, thin lines, a patch of noise and a
// transparent corner where nothing was drawn.
std::uint32_t ChartLikePixel(int x, int y, std::uint32_t& noise)
{
    if (x < 200 && y < 150) return 0;
    if (x % 97 == 0 || y % 61 == 0) return Premultiplied(0x40, 0x40, 0x40, 255);
    if (x > 1500 && y > 800) return RandomPixel(x, y, noise);
    if (y < 300) return Premultiplied(static_cast<std::uint32_t>(x) * 255 / 1920, 0x80, static_cast<std::uint32_t>(y), 255);
    if ((x / 256 + y / 256) % 3 == 0) return Premultiplied(0xC9, 0xED, 0xFF, 255);
    return Premultiplied(0xE6, 0xD2, 0x9C, (x + y) % 5 == 0 ? 160 : 255);
}

void Paint(Image& image, const Painting& painting)
{
    ImageLock lock;
    ASSERT_TRUE(lock.Lock(&image));
    std::uint32_t noise = 12345;
    for (int y = 0; y < image.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(lock.Data() + static_cast<std::size_t>(y) * lock.Stride());
        for (int x = 0; x < image.Width(); ++x) row[x] = painting(x, y, noise);
    }
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of a picture as straight R, G, B(, A) bytes, read by Qt from a PNG file.
Bytes QtDecoded(const std::string& path, QImage::Format format)
{
    const QImage read(QString::fromStdString(path));
    if (read.isNull()) return {};
    const QImage rows = read.convertToFormat(format);
    Bytes out;
    for (int y = 0; y < rows.height(); ++y) {
        const auto* line = rows.constScanLine(y);
        out.insert(out.end(), line, line + static_cast<std::size_t>(rows.width()) * (rows.depth() / 8));
    }
    return out;
}

// The rows as decode_png.py reads them, which checks every CRC and the zlib stream on the way;
// empty, with its complaint in `fault`, when it refuses the file.
Bytes IndependentlyDecoded(const std::string& path, std::string& fault)
{
    const std::string raw = path + ".raw";
    const test::CommandResult run = test::RunCommand("python3 " TAVRIK_SOURCE_DIR "/tests/ui/canvas/decode_png.py " +
                                                     test::Quote(path) + " " + test::Quote(raw));
    fault = run.output;
    return run.status == 0 ? ReadFile(raw) : Bytes{};
}

TEST(PngWriter, ImagesReadBackToTheSamePixelsAsQtsWriterGives)
{
    testing::EnsureGuiApplication();
    const test::TempFolder folder;
    const struct {
        const char* what;
        int width;
        int height;
        Painting painting;
    } cases[] = {
        {"one opaque pixel", 1, 1, [](int, int, std::uint32_t&) { return Premultiplied(10, 200, 30, 255); }},
        {"an odd width with partial alpha", 37, 29, RandomPixel},
        {"strips that do not divide the height", 3001, 90, RandomPixel},
        {"many strips of one row each", 70000, 3, RandomPixel},
        {"a frame of flat colour, gradients, lines and noise", 1920, 1080, ChartLikePixel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        ASSERT_TRUE(image.Create(c.width, c.height));
        Paint(image, c.painting);
        const std::string ours = folder.File("ours.png");
        const std::string qts = folder.File("qts.png");
        ASSERT_TRUE(image.SavePng(ours));
        ASSERT_TRUE(QImageWriter(QString::fromStdString(qts), "png").write(image.GetPixels()->image));

        EXPECT_EQ(QImage(QString::fromStdString(ours)).hasAlphaChannel(), QImage(QString::fromStdString(qts)).hasAlphaChannel());
        EXPECT_EQ(QImage(QString::fromStdString(ours)).dotsPerMeterX(), kDotsPerMetreAt96Dpi);
        const Bytes expected = QtDecoded(qts, QImage::Format_RGBA8888);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.width) * c.height * 4);
        EXPECT_TRUE(QtDecoded(ours, QImage::Format_RGBA8888) == expected);
        std::string fault;
        EXPECT_TRUE(IndependentlyDecoded(ours, fault) == expected) << fault;
        // The file under its name is the only one the write left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
        std::filesystem::remove(ours + ".raw");
    }
}

TEST(PngWriter, RgbRowsReadBackUnchanged)
{
    testing::EnsureGuiApplication();
    const test::TempFolder folder;
    constexpr int kWidth = 101;
    constexpr int kHeight = 3000;
    Bytes pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t noise = 7;
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 5 == 0 ? Noise(noise) & 0xFF : (i / 300) & 0xFF;
    PngPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.channels = 3;
    const Bytes png = EncodePng(picture, [&](std::int32_t top, std::int32_t count, std::uint8_t* out, std::size_t stride) {
        for (std::int32_t y = 0; y < count; ++y) {
            std::copy_n(pixels.data() + static_cast<std::size_t>(top + y) * kWidth * 3, kWidth * 3, out + y * stride);
        }
        return true;
    });
    const std::string path = folder.File("rgb.png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_FALSE(QImage(QString::fromStdString(path)).hasAlphaChannel());
    EXPECT_TRUE(QtDecoded(path, QImage::Format_RGB888) == pixels);
    std::string fault;
    EXPECT_TRUE(IndependentlyDecoded(path, fault) == pixels) << fault;
}

TEST(PngWriter, FailuresWriteNothing)
{
    testing::EnsureGuiApplication();
    const auto rows = [](std::int32_t, std::int32_t, std::uint8_t*, std::size_t) { return true; };
    const struct {
        const char* what;
        PngPicture picture;
    } refused[] = {
        {"no width", {0, 10, 4, 0, 0}},
        {"no height", {10, 0, 4, 0, 0}},
        {"two channels", {10, 10, 2, 0, 0}},
        {"a row longer than a chunk may hold", {0x7FFFFFFF, 1, 4, 0, 0}},
    };
    for (const auto& c : refused) {
        EXPECT_TRUE(EncodePng(c.picture, rows).empty()) << c.what;
    }
    // Rows that cannot be had, in one strip of many.
    const PngPicture tall{64, 20000, 4, 0, 0};
    EXPECT_TRUE(EncodePng(tall, [](std::int32_t top, std::int32_t, std::uint8_t*, std::size_t) { return top < 10000; }).empty());

    const test::TempFolder folder;
    Image image;
    EXPECT_FALSE(image.SavePng(folder.File("empty.png")));
    ASSERT_TRUE(image.Create(8, 8));
    EXPECT_FALSE(image.SavePng(folder.File("missing/folder.png")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    // A picture written over an earlier one replaces it.
    const std::string path = folder.File("again.png");
    std::ofstream(path) << "an earlier file";
    ASSERT_TRUE(image.SavePng(path));
    EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(8, 8));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
}  // namespace Tavrik
