// The per-class display-scale rules (global.smc) as the display-scale dialog edits them: the
// scale text it reads, the rules it adds and removes, and the rows of its rule list. The dialog
// loads the table from the file before every change and saves it whole after (SaveGlobalTable).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/class_list.h"
#include "store/object_scale_table.h"

inline constexpr char kScaleNeedsGeometry[] = "至少指定一种几何类型！";
inline constexpr char kScaleMissing[] = "请输入要设置的比例尺！";
inline constexpr char kScaleTableUnreadable[] = "打开物标显示比例配置文件失败！";
inline constexpr char kScaleOverwriteFormat[] = "已有[%s]相同的设置，想要覆盖它吗？";
inline constexpr char kScaleNotANumber[] = "请输入一个正整数。";

// The scale box's text as a denominator: 0 for an empty box (no scale given yet), the number for
// decimal digits from 0 to 2147483647, nullopt for anything else (a stored int32 must never wrap).
std::optional<std::int32_t> ParseScaleDenominator(const std::string& text);

// The view's scale denominator on the Mercator plane: 1000 / pixel size in mm / pixels per metre,
// rounded half away from zero and kept within int32.
std::int32_t CurrentScaleDenominator(float pixelSizeMm, double pixelsPerMetre) noexcept;

// The geometry text of the rule list: "点", "线", "面", or empty for another value; and back
// (0 for a text that is none of them).
std::string ScaleGeometryText(std::uint8_t geometry);
std::uint8_t ScaleGeometryFromText(const std::string& text);

struct ScaleRuleRow {
    std::int32_t classCode = 0;
    std::uint8_t geometry = 0;
    std::string acronym;
    std::string chinese;
    std::string geometryText;
    std::string scaleText;  // "1:%d"
};
// The rows of the rule list, in key order (class code, then geometry).
std::vector<ScaleRuleRow> ScaleRuleRows(const Tavrik::ObjectScaleTable& table);

// Asked before an existing rule is overwritten, with the class's Chinese description; true to
// overwrite.
using OverwriteQuestion = std::function<bool(const std::string& description)>;

// Sets the rules of the selected classes (acronyms unknown to the dictionary are skipped) for the
// switched-on geometries (points, lines, areas) to `scale`. A rule the table held before the call
// is overwritten only when `ask` says so; a no skips the class's remaining geometries.
void AddScaleRules(Tavrik::ObjectScaleTable& table, const std::vector<ClassListRow>& selected,
                   const bool geometries[3], std::int32_t scale, const OverwriteQuestion& ask);

// Removes the rules of the selected rows (class code and geometry text); absent ones are ignored.
void RemoveScaleRules(Tavrik::ObjectScaleTable& table, const std::vector<ScaleRuleRow>& selected);

// Loads <data folder>global.smc into `table` when it exists (an empty table when not); false when
// it exists and cannot be read.
bool LoadScaleTable(const std::string& path, Tavrik::ObjectScaleTable& table);
