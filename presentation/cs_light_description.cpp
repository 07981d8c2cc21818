// LITDSN.
#include "presentation/cs_light_description.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "presentation/conditional_symbology.h"
#include "presentation/procedure_link.h"

namespace Tavrik {
namespace {

// LITCHR abbreviations; composite characters (14, 25, 26, 27) are built from their flash part.
const char* Abbreviation(std::int32_t character) {
    switch (character) {
        case 1: return "F";
        case 2: return "Fl";
        case 3: return "LFl";
        case 4: return "Q";
        case 5: return "VQ";
        case 6: return "UQ";
        case 7: return "Iso";
        case 8: return "Oc";
        case 9: return "IQ";
        case 10: return "IVQ";
        case 11: return "IUQ";
        case 12: return "Mo";
        case 13: return "FFl";
        case 15: return "AlOc Fl";
        case 16: return "FLFl";
        case 17: return "AlOc";
        case 18: return "AlLFl";
        case 19: return "AlFl";
        case 20: return "Al";
        case 28: return "Al";
        case 29: return "AlF Fl";
        default: return nullptr;
    }
}

const char* CompositeFlash(std::int32_t character) {
    // Null marks a character that is not composite; Character asks here first and falls back to
    // Abbreviation.
    switch (character) {
        case 14: return "Fl";
        case 25: return "Q";
        case 26: return "VQ";
        case 27: return "UQ";
        default: return nullptr;
    }
}

const char* ColourLetter(int colour) {
    // Colours without a letter give an empty string, so the caller can append the result untested.
    switch (colour) {
        case 1: return "W";
        case 3: return "R";
        case 4: return "G";
        case 6: return "Y";
        default: return "";
    }
}

const char* StatusNote(int status) {
    switch (status) {
        case 2: return "(occas)";
        case 7: return "(temp)";
        case 8: return "(priv)";
        case 11: return "(exting)";
        default: return "";
    }
}

// The groups of a SIGGRP text, each up to and including its ")"; text after the last is dropped.
std::vector<std::string> SignalGroups(const std::string& text) {
    std::vector<std::string> groups;
    std::size_t start = 0;
    // Each search starts behind the last bracket: "(2)(1)" gives "(2)" and "(1)".
    for (std::size_t close = text.find(')'); close != std::string::npos; close = text.find(')', start)) {
        groups.push_back(text.substr(start, close + 1 - start));
        start = close + 1;
    }
    return groups;
}

// The items of a list-form text read as integers, in order.
std::vector<int> ListItems(const char* acronym) {
    std::vector<int> items;
    const std::string text = CurrentAttrText(acronym);
    if (text.empty()) {
        return items;
    }
    // One separator is chosen for the whole text, a comma before a slash; without either, the text
    // is a single item.
    const char separator = text.find(',') != std::string::npos ? ',' : (text.find('/') != std::string::npos ? '/' : '\0');
    std::size_t start = 0;
    // The start may equal the length after a trailing separator; that gives one empty item, which
    // is rejected below, and then the loop breaks.
    while (start <= text.size()) {
        const std::size_t end = separator != '\0' ? text.find(separator, start) : std::string::npos;
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        char* rest = nullptr;
        const long value = std::strtol(item.c_str(), &rest, 10);
        // An item without a leading number leaves the end pointer at its start and is skipped, so
        // "3,,1" gives 3 and 1.
        if (rest != item.c_str()) items.push_back(static_cast<int>(value));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

std::string Character(const std::vector<std::string>& groups) {
    const IntAttribute character = CurrentAttrInt("LITCHR");
    const std::int32_t value = character.hasValue ? character.value : 0;
    std::string text;
    // An empty group "()" holds no figure and is left out of the text.
    const auto shown = [](const std::string& group) { return group != "()"; };
    // The first group belongs to the flash and the second to the long flash: character 25 with
    // "(6)(1)" becomes "Q(6)+LFl(1)".
    if (const char* flash = CompositeFlash(value)) {
        text = flash;
        if (!groups.empty() && shown(groups[0])) text += groups[0];
        text += "+LFl";
        if (groups.size() > 1) text += groups[1];
        return text;
    }
    // An unknown character adds no abbreviation, but its groups are still written.
    if (const char* abbreviation = character.hasValue ? Abbreviation(value) : nullptr) text = abbreviation;
    for (std::size_t i = 0; i < groups.size() && i < 2; ++i) {
        if (shown(groups[i])) text += groups[i];
    }
    return text;
}

// "%.0f" of an integral value writes what "%d" of it would, without converting a huge value to
// an int; a value that does not fit the 256-byte buffer gives no text.
std::string Number(double value, const char* suffix) {
    const bool whole = std::fabs(value - std::trunc(value)) <= kCsTolerance;
    // The suffix becomes part of the format, so it must not contain a percent sign. A value of 10
    // with "s" gives "10s", and 2.5 gives "2.5s".
    const std::string format = std::string(whole ? "%.0f" : "%.1f") + suffix;
    return FormatNumber(format.c_str(), whole ? std::trunc(value) : value);
}

}  // namespace

void CsLITDSN(std::string& text) {
    text.clear();
    const ListAttribute category = CurrentAttrList("CATLIT");
    // Category 1 wins when both are present; the two words are never combined.
    if (category.Has(1)) {
        text = "Dir";
    } else if (category.Has(6)) {
        text = "Aero";
    }
    std::string character = Character(SignalGroups(CurrentAttrText("SIGGRP")));
    // Read as a list and not as flags, because the letters follow the order of the attribute:
    // "1,3" gives "WR" and "3,1" gives "RW". They are joined to the character without a space.
    for (int colour : ListItems("COLOUR")) character += ColourLetter(colour);
    if (!character.empty()) {
        if (!text.empty()) text += ' ';
        text += character;
    }
    // The figures share one space, before the first of them. Group "(2)" of character 2, colours
    // "1,3", period 10, height 12 and range 15 give "Fl(2)WR 10s12m15M". Without any text before
    // them there is no space at all.
    bool spaceDue = !text.empty();
    // The order of this table is the order of the figures in the text.
    const struct {
        const char* acronym;
        const char* suffix;
    } numbers[] = {{"SIGPER", "s"}, {"HEIGHT", "m"}, {"VALNMR", "M"}};
    for (const auto& number : numbers) {
        double value = 0.0;
        // The negated test also drops a value that is not a number; the last one drops infinity.
        if (!CurrentAttrReal(number.acronym, value) || !(value > 0) || !std::isfinite(value)) continue;
        const std::string figure = Number(value, number.suffix);
        // Skipped before the space is spent, so the next figure still gets it.
        if (figure.empty()) continue;
        if (spaceDue) {
            text += ' ';
            spaceDue = false;
        }
        text += figure;
    }
    for (int status : ListItems("STATUS")) {
        const std::string note = StatusNote(status);
        if (note.empty()) continue;
        // Unlike the figures, each note has a space of its own.
        if (!text.empty()) text += ' ';
        text += note;
    }
    if (text.size() > kLightDescriptionLimit) text.resize(kLightDescriptionLimit);
}

}  // namespace Tavrik
