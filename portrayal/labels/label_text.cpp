// Label texts.
#include "portrayal/labels/label_text.h"

#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "presentation/cs_light_description.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "store/oec_file.h"
#include "store/s57_dictionary.h"

namespace Tavrik {
namespace {

// The array index is the NATSUR code itself, so the words must keep their places: code 4 gives
// "sand" and code 18 "boulder". Slot 0 only fills the place below the first code.
constexpr const char* kNatsurWords[] = {"",       "mud",   "clay",  "silt",  "sand",  "stone",  "gravel",
                                        "pebbles", "cobbles", "rock", "marsh", "lava", "snow", "ice",
                                        "coral",  "swamp", "bog/moor", "shells", "boulder"};

// The characters that end a directive in FormatWithValues. Length modifiers such as 'l' are not
// among them, so "%4.1lf" ends at its 'f' and the 'l' stays in the directive, where
// FormatDirective drops it.
constexpr const char* kConversions = "cCdiouxXeEfgGnpsS";
constexpr const char* kDirectiveFlags = "-+ #0";

// Goes from acronym to dictionary code to the current feature's text. An acronym the dictionary
// does not know gives an empty string.
std::string RawAttribute(const char* acronym) {
    const S57AttrDef* definition = g_dictionary.AttributeCode(acronym);
    std::string text;
    if (definition != nullptr) {
        g_currentFeature.GetAttrText(definition->code, text);
    }
    return text;
}

// Turns a list of codes into a list of words, with the commas kept: "4,1" becomes "sand,mud". An
// unknown code adds no word but keeps its comma, so "4,99,1" gives "sand,,mud".
std::string NatsurWords(const std::string& value) {
    std::string words;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (start != 0) {
            words += ',';
        }
        words += NatsurWord(std::atoi(piece.c_str()));
        if (comma == std::string::npos) {
            return words;
        }
        start = comma + 1;
    }
}

// One value formatted by a directive rebuilt from the data's flags, width and precision (at most
// two digits each, no '*') and its conversion; empty when it does not fit or makes no sense.
std::string FormatDirective(const std::string& directive, char conversion, const std::string& value) {
    // Without this test the number parsers below would read an empty value as 0, and a missing
    // attribute would show as a real zero.
    if (value.empty()) {
        return {};
    }
    // Text is returned whole; a width or precision in the directive has no effect on it.
    if (conversion == 's' || conversion == 'S') {
        return value;
    }
    if (conversion == 'n' || conversion == 'p') {
        return {};
    }
    // The safe form: '%', flags, width, '.', precision; anything else (length modifiers, '*',
    // '$') is dropped.
    std::string safe = "%";
    // Index 0 is the '%' that `safe` already holds.
    std::size_t i = 1;
    while (i < directive.size() && std::strchr(kDirectiveFlags, directive[i]) != nullptr && safe.size() < 6) {
        safe += directive[i++];
    }
    // Digits past the limit are skipped, not left in place, so that a '.' behind them is still
    // found: "%123.4f" becomes "%12.4f".
    auto digits = [&](std::size_t limit) {
        std::size_t taken = 0;
        while (i < directive.size() && directive[i] >= '0' && directive[i] <= '9') {
            if (taken++ < limit) safe += directive[i];
            ++i;
        }
    };
    digits(2);
    if (i < directive.size() && directive[i] == '.') {
        safe += '.';
        ++i;
        digits(2);
    }
    char buffer[kFormat32Size];
    int written = -1;
    // Each branch must pass the C type that its conversion reads, because a mismatch in a variable
    // argument list is undefined behaviour. Here that is a double.
    if (std::strchr("eEfgG", conversion) != nullptr) {
        safe += conversion;
        written = Format32(buffer, safe.c_str(), std::strtod(value.c_str(), nullptr));
    } else {
        const long long number = std::strtoll(value.c_str(), nullptr, 10);
        if (conversion == 'c' || conversion == 'C') {
            safe += 'c';
            // The value is a character's number, not the character: "65" prints 'A'. The cast
            // keeps it within 0 to 255.
            written = Format32(buffer, safe.c_str(), static_cast<int>(static_cast<unsigned char>(number)));
        } else if (conversion == 'd' || conversion == 'i') {
            safe += 'd';
            written = Format32(buffer, safe.c_str(), static_cast<int>(number));
        } else {
            // What remains is o, u, x and X, which all read an unsigned int.
            safe += conversion;
            written = Format32(buffer, safe.c_str(), static_cast<unsigned>(number));
        }
    }
    return written > 0 ? std::string(buffer, static_cast<std::size_t>(written)) : std::string();
}

}  // namespace

std::string NatsurWord(int code) {
    // The upper bound follows the table's size, so a word appended there is accepted without a
    // change here.
    if (code < 1 || code >= static_cast<int>(std::size(kNatsurWords))) {
        return {};
    }
    return kNatsurWords[code];
}

std::string AttributeText(const std::string& acronym) {
    if (g_dictionary.AttributeCode(acronym) == nullptr) {
        return {};
    }
    const bool national = g_displaySettings.nationalLanguage != 0;
    if (acronym == "OBJNAM" || acronym == "INFORM") {
        if (national) {
            // A feature without the national text falls through to the plain attribute, so that
            // the setting does not cost it its label.
            const std::string nationalText = RawAttribute(acronym == "OBJNAM" ? "NOBJNM" : "NINFOM");
            if (!nationalText.empty()) {
                return nationalText;
            }
        }
        return RawAttribute(acronym.c_str());
    }
    const std::string value = RawAttribute(acronym.c_str());
    if (acronym == "NATSUR" && !value.empty()) {
        return NatsurWords(value);
    }
    return value;
}

// Copies plain text and replaces directives from left to right. With "clr %4.1lf m" and the value
// "8.2", it copies "clr ", formats "8.2" with "%4.1f" into " 8.2", then copies " m".
std::string FormatWithValues(const std::string& format, const std::vector<std::string>& values) {
    bool anyValue = false;
    for (const auto& value : values) {
        anyValue = anyValue || !value.empty();
    }
    // A format's fixed words alone make no label: with no value at all, "clr" or "m" would stand
    // on the chart without a number.
    if (format.empty() || !anyValue) {
        return {};
    }
    std::string out;
    std::size_t position = 0;
    std::size_t next = 0;
    while (true) {
        const std::size_t percent = format.find('%', position);
        if (percent == std::string::npos) {
            out += format.substr(position);
            return out;
        }
        // Once the values are used up, the rest of the format is copied as it stands, including
        // any '%' in it.
        if (next >= values.size()) {
            out += format.substr(position);
            return out;
        }
        out += format.substr(position, percent - position);
        const std::size_t end = format.find_first_of(kConversions, percent + 1);
        // A '%' with no conversion after it ends the text; it and what follows are left out.
        if (end == std::string::npos) {
            return out;
        }
        // A directive uses up one value even when it appends nothing, so the later directives
        // still meet their own values.
        out += FormatDirective(format.substr(percent, end - percent), format[end], values[next++]);
        position = end + 1;
    }
}

// The cast is unchecked: callers must pass only a TX or TE instruction, as the label pass does by
// testing the type first.
bool IsTextGroupShown(const InstBS& text) {
    const auto& groups = g_displaySettings.textGroups;
    const auto found = groups.find(static_cast<const InstTX&>(text).group);
    return found != groups.end() && found->second;
}

std::string ComposeText(const InstTX& text, const std::function<std::string(const std::string&)>& valueOf) {
    if (text.type != kInstTE) {
        return valueOf(text.text);
    }
    const auto& formatted = static_cast<const InstTE&>(text);
    std::string format = formatted.text;
    while (!format.empty() && format.front() == '\'') format.erase(format.begin());
    while (!format.empty() && format.back() == '\'') format.pop_back();
    std::vector<std::string> values;
    // Empty values are pushed too, because FormatWithValues matches values to directives by
    // position alone.
    for (const auto& name : formatted.attributes) {
        values.push_back(valueOf(name));
    }
    return FormatWithValues(format, values);
}

std::string TextOfInstruction(const InstTX& text) {
    // This test must come before the one for quoted text: the name carries apostrophes itself and
    // would otherwise be drawn literally as LITDSN.
    if (text.type != kInstTE && text.text == "'LITDSN'") {
        std::string description;
        CsLITDSN(description);
        return description;
    }
    // An S-52 TX string in apostrophes is the text itself (the captions of SYMINS features).
    if (text.type != kInstTE && text.text.size() >= 2 && text.text.front() == '\'' && text.text.back() == '\'') {
        return text.text.substr(1, text.text.size() - 2);
    }
    return ComposeText(text, AttributeText);
}

}  // namespace Tavrik
