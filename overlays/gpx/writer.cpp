// The GPX writer. The text is made in a buffer that goes to the stream a block at a time.
#include "overlays/gpx/writer.h"

#include "overlays/gpx/elements.h"

#include <cstdint>

namespace gpx {

namespace {

constexpr char kLineEnd[] = "\r\n";
// The text is handed to the stream once this much has been made: large enough that a stream's
// write costs nothing per line, small beside any document worth measuring.
constexpr std::size_t kWriteBlock = 64 * 1024;
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

bool IsXmlSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the well-formed UTF-8 sequence of an XML 1.0 character at text[i]; 0 when the
// bytes there are no UTF-8 or encode a character XML does not allow (surrogates, U+FFFE, U+FFFF).
std::size_t XmlCharacterLength(const std::string& text, std::size_t i) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool allowed = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
    return !overlong && allowed ? length : 0;
}

// Whether a node's value is only the layout between its element children (indentation and line
// ends), which the writer's own layout replaces.
bool IsOnlyLayout(const std::string& value) noexcept
{
    for (char c : value)
        if (!IsXmlSpace(c)) return false;
    return true;
}

// The value of a node with element children without the layout around it: otherwise every round
// trip would add the writer's indentation to the old one.
std::string TrimLayout(const std::string& value)
{
    std::size_t begin = 0;
    std::size_t end = value.size();
    while (begin < end && IsXmlSpace(value[begin])) ++begin;
    while (end > begin && IsXmlSpace(value[end - 1])) --end;
    return value.substr(begin, end - begin);
}

}  // namespace

void Writer::Escape(const std::string& value, bool attribute, std::string& out)
{
    std::size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t length = XmlCharacterLength(value, i);
            if (length == 0) {
                out += kReplacementCharacter;
                ++i;
            } else {
                out.append(value, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        default:
            // Other control characters cannot stand in an XML 1.0 document at all.
            if (u >= 0x20) out += c;
            break;
        }
        ++i;
    }
}

bool Writer::Write(std::ostream& out, const Node* node)
{
    if (out.good() && node != nullptr) {
        std::string text;
        if (dynamic_cast<const GPX*>(node) != nullptr) {
            text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
            text += kLineEnd;
        }
        text.reserve(2 * kWriteBlock);
        WriteNode(*node, 0, text, out);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
    }
    return out.good();
}

void Writer::WriteNode(const Node& node, int level, std::string& out, std::ostream& stream)
{
    if (out.size() >= kWriteBlock) {
        stream.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
    }
    out.append(static_cast<std::size_t>(level), ' ');
    out += '<';
    out += node.Name();
    for (const Node* attribute : node.Attributes()) {
        out += ' ';
        out += attribute->Name();
        out += "=\"";
        Escape(attribute->Value(), true, out);
        out += '"';
    }
    out += '>';
    const bool hasElements = !node.Elements().empty();
    if (hasElements) {
        out += kLineEnd;
        for (const Node* element : node.Elements()) WriteNode(*element, level + 1, out, stream);
        if (!IsOnlyLayout(node.Value())) Escape(TrimLayout(node.Value()), false, out);
        out.append(static_cast<std::size_t>(level), ' ');
    } else {
        Escape(node.Value(), false, out);
    }
    out += "</";
    out += node.Name();
    out += '>';
    out += kLineEnd;
}

}  // namespace gpx
