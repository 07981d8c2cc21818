// The label of a point correction and its blob in the correction store's Reserved2 column
// (little-endian, n the text's byte length):
//   uint16 n, n text bytes (UTF-8, no terminator), float32 font size, bold (1/0), italic (1/0),
//   horizontal and vertical justification (low bytes), int8 x offset, int8 y offset.
// The blob is n + 12 bytes. A label whose text is empty is no label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PointLabelStyle {
    // The blob's fixed part: the length field and the eight bytes after the text.
    static constexpr std::size_t kFixedBytes = 12;

    std::string text;
    float fontSize = 10.0f;  // points
    bool bold = false;
    bool italic = false;
    // S-52 justification: horizontal 1 centre, 2 right, 3 left; vertical 1 bottom, 2 centre, 3 top.
    std::int32_t hAlign = 3;
    std::int32_t vAlign = 2;
    std::int8_t xOffset = 1;  // half text heights
    std::int8_t yOffset = 0;  // text heights

    void Reset();
    // Resets, then reads a blob; false when it is too short (the text may be set then; callers
    // discard a style that failed to read).
    bool Read(const std::uint8_t* bytes, std::size_t size);
    // Appends the blob. The length field holds 16 bits: a longer text is refused (false, nothing
    // appended) rather than cut.
    bool Write(std::vector<std::uint8_t>& out) const;
    void CopyFrom(const PointLabelStyle& other) { *this = other; }

    // Equal as far as the drawn label goes: every field, the font size within 1e-6.
    bool SameAs(const PointLabelStyle& other) const noexcept;
};
