// Reading the PNG files the render tool writes back into images for pixel tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ui/canvas/image.h"

namespace TavrikTest {

// Decodes the PNG at `path` into `image` and locks its pixels; false when it cannot be read.
inline bool LoadRenderedPng(const std::filesystem::path& path, Tavrik::Image& image, Tavrik::ImageLock& pixels) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    return image.LoadFromMemory(bytes.data(), bytes.size()) && pixels.Lock(&image);
}

// The pixel's colour as 0xRRGGBB.
inline std::uint32_t RgbAt(const Tavrik::ImageLock& pixels, int x, int y) {
    const std::uint8_t* p = pixels.Data() + static_cast<std::size_t>(y) * pixels.Stride() + static_cast<std::size_t>(x) * 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
}

}  // namespace TavrikTest
