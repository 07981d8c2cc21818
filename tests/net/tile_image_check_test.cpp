// The cheap judgement of downloaded tile bodies: whole PNG and JPEG files pass on their
// structure, and everything the structure test refuses is judged by the decoder, as before.
#include "net/tile_image_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/gui_application.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PngOfATile() {
    Image image;
    if (!image.Create(256, 256)) return {};
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tile_image_check_test.png";
    if (!image.SavePng(path.string())) return {};
    std::ifstream in(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(TileImageCheck, WholeImagesPassAndDamagedOnesFallToTheDecoder) {
    testing::EnsureGuiApplication();
    const Bytes png = PngOfATile();
    ASSERT_GT(png.size(), 60u);
    Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    Bytes flippedHeader = png;
    flippedHeader[16] ^= 0x40;  // the width's high byte: the header's CRC no longer matches
    Bytes trailing = png;
    trailing.insert(trailing.end(), {'x', 'y'});
    Bytes noEnd(png.begin(), png.end() - 12);
    const struct {
        const char* what;
        Bytes body;
        bool whole;
    } cases[] = {
        {"a whole PNG", png, true},
        {"a PNG cut in half", cut, false},
        {"a PNG whose header fails its CRC", flippedHeader, false},
        {"a PNG signature before text", Text("\x89PNG\r\n\x1a\n this is no image at all"), false},
        {"an HTML error page", Text("<html><body>quota exceeded</body></html>"), false},
        {"JPEG markers around nothing", Text("\xff\xd8 nothing \xff\xd9"), true},
        {"a JPEG start without its end", Text("\xff\xd8 nothing at all"), false},
        {"nothing", Bytes{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWholeTileImage(c.body.data(), c.body.size()), c.whole) << c.what;
    }
    // What the structure test refuses the decoder still judges, as it did before the structure
    // test: bytes after the end chunk, or a missing end chunk, are the decoder's to accept.
    for (const Bytes& body : {trailing, noEnd}) {
        Image image;
        EXPECT_EQ(IsWholeTileImage(body.data(), body.size()), image.LoadFromMemory(body.data(), body.size()));
    }
}

}  // namespace
}  // namespace Tavrik
