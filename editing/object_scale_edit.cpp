// The display-scale rules as the dialog edits them; see object_scale_edit.h.
#include "editing/object_scale_edit.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "store/s57_dictionary.h"

// Accumulates in 64 bits and checks the limit after every digit, so the sum cannot overflow
// however long the text is: 2147483648 is refused at its tenth digit. Leading zeros are accepted,
// signs and spaces are not.
std::optional<std::int32_t> ParseScaleDenominator(const std::string& text)
{
    if (text.empty()) return 0;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t CurrentScaleDenominator(float pixelSizeMm, double pixelsPerMetre) noexcept
{
    // With pixels of 0.25 mm, a metre of screen has 4000 pixels; at 0.05 pixels per metre of the
    // plane that covers 80000 metres, hence 1:80000.
    const double denominator = std::round(1000.0 / pixelSizeMm / pixelsPerMetre);
    // Written as a negation so that NaN, which fails every comparison, also gives 1.
    if (!(denominator >= 1)) return 1;
    // Tested before the cast, which would be undefined for larger values or infinity.
    if (denominator >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(denominator);
}

std::string ScaleGeometryText(std::uint8_t geometry)
{
    switch (geometry) {
    case 1: return "点";
    case 2: return "线";
    case 3: return "面";
    default: return {};
    }
}

// Searches through ScaleGeometryText itself, so the two directions cannot drift apart.
std::uint8_t ScaleGeometryFromText(const std::string& text)
{
    for (std::uint8_t geometry = 1; geometry <= 3; ++geometry) {
        if (text == ScaleGeometryText(geometry)) return geometry;
    }
    return 0;
}

std::vector<ScaleRuleRow> ScaleRuleRows(const Tavrik::ObjectScaleTable& table)
{
    std::vector<ScaleRuleRow> rows;
    for (const auto& [key, scale] : table.values) {
        ScaleRuleRow row;
        row.classCode = key.first;
        row.geometry = key.second;
        // A class unknown to the dictionary still gets a row, with empty names; its code and
        // geometry text are enough for RemoveScaleRules.
        if (const Tavrik::S57ClassDef* definition = Tavrik::g_dictionary.FindClass(key.first)) {
            row.acronym = definition->acronym;
            const auto chinese = definition->names.find("zh_CN");
            if (chinese != definition->names.end()) row.chinese = chinese->second;
        }
        row.geometryText = ScaleGeometryText(key.second);
        row.scaleText = "1:" + std::to_string(scale);
        rows.push_back(std::move(row));
    }
    return rows;
}

void AddScaleRules(Tavrik::ObjectScaleTable& table, const std::vector<ClassListRow>& selected,
                   const bool geometries[3], std::int32_t scale, const OverwriteQuestion& ask)
{
    // The overwrite question is about what was saved before this command, not about the rules
    // this command has just set.
    const Tavrik::ObjectScaleMap stored = table.values;
    for (const ClassListRow& row : selected) {
        const std::int32_t code = Tavrik::g_dictionary.ClassCode(row.acronym);
        // Code 0 stands for an acronym without a class.
        if (code == 0) continue;
        for (std::uint8_t geometry = 1; geometry <= 3; ++geometry) {
            if (!geometries[geometry - 1]) continue;
            // Without a question function the answer counts as no. The break keeps what was
            // already set: with all three geometries on, a stored line rule and the answer no, the
            // point rule is set, the line rule stays and areas are skipped.
            if (stored.count({code, geometry}) != 0 && !(ask && ask(row.chinese))) break;
            table.values[{code, geometry}] = scale;
        }
    }
}

void RemoveScaleRules(Tavrik::ObjectScaleTable& table, const std::vector<ScaleRuleRow>& selected)
{
    for (const ScaleRuleRow& row : selected) {
        const std::uint8_t geometry = ScaleGeometryFromText(row.geometryText);
        if (geometry != 0) table.values.erase({row.classCode, geometry});
    }
}

bool LoadScaleTable(const std::string& path, Tavrik::ObjectScaleTable& table)
{
    // Cleared first, so a missing file leaves an empty table and not the rules of an earlier load.
    table.values.clear();
    std::error_code error;
    // The overload with an error code reports failure without throwing.
    if (!std::filesystem::exists(path, error)) return true;
    return table.Load(path);
}
