// The point label blob.
#include "overlays/point_label_style.h"

#include "core/byte_buffer.h"

#include <cmath>

// Packs a label into its blob and unpacks it again. Read takes the fields at the offsets where
// Write appends them, so a change of order or width in one must be made in the other.
void PointLabelStyle::Reset() { *this = PointLabelStyle{}; }

bool PointLabelStyle::Read(const std::uint8_t* bytes, std::size_t size)
{
    Reset();
    if (bytes == nullptr || size < 2) return false;
    const std::size_t n = Tavrik::LoadLE<std::uint16_t>(bytes);
    if (n > 0) {
        if (size < n + 2) return false;
        text.assign(reinterpret_cast<const char*>(bytes + 2), n);
    }
    // For n = 5 at least 17 bytes are needed: two of length, five of text and the ten from offset
    // 7 on, where tail begins. Bytes beyond that are ignored.
    if (size < n + kFixedBytes) return false;
    const std::uint8_t* tail = bytes + 2 + n;
    fontSize = Tavrik::LoadLE<float>(tail);
    bold = tail[4] == 1;
    italic = tail[5] == 1;
    hAlign = tail[6];
    vAlign = tail[7];
    // The cast restores the sign: an offset of -1 is stored as 0xFF and reads back as -1.
    xOffset = static_cast<std::int8_t>(tail[8]);
    yOffset = static_cast<std::int8_t>(tail[9]);
    return true;
}

bool PointLabelStyle::Write(std::vector<std::uint8_t>& out) const
{
    if (text.size() > Tavrik::kMaxString16Bytes) return false;
    Tavrik::AppendString16(text, out);
    Tavrik::AppendLE(out, fontSize);
    out.push_back(bold ? 1 : 0);
    out.push_back(italic ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(hAlign));
    out.push_back(static_cast<std::uint8_t>(vAlign));
    out.push_back(static_cast<std::uint8_t>(xOffset));
    out.push_back(static_cast<std::uint8_t>(yOffset));
    return true;
}

bool PointLabelStyle::SameAs(const PointLabelStyle& other) const noexcept
{
    return text == other.text && bold == other.bold && italic == other.italic && hAlign == other.hAlign &&
           vAlign == other.vAlign && xOffset == other.xOffset && yOffset == other.yOffset &&
           std::fabs(fontSize - other.fontSize) <= 1e-6f;
}
