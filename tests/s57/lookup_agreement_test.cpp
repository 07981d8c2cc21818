// The stand-in's chart service answers every row of S-52 4.0's look-up tables as S-52 4.0 does:
// for each row of the IHO library's tables it is asked, in process, for a feature of that class
// with exactly the row's attribute values, and what it draws (symbols, line styles, patterns,
// colours, procedures and which attributes texts write) and in which display category and
// viewing group is compared with the row S-52's matching rule chooses for that feature. Where
// the default source answers otherwise and a mariner reads the same, the difference is kept, and
// the list of kept differences is the table in docs/building.md that tells them: a difference
// that the table does not hold fails, and so does a row of the table that no longer differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/inst_list.h"
#include "presentation/instruction_text.h"
#include "presentation/library_refs.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "s57/chart_rule_request_format.h"
#include "store/s57_dictionary.h"
#include "tools/standin_server/chart_service.h"
#include "tools/standin_server/s52_lookup_table.h"

namespace Tavrik {
namespace {

namespace fs = std::filesystem;
using Standin::FeatureAttributes;
using Standin::LookupEntry;
using Standin::LookupTableKind;
using Standin::LookupTables;

const fs::path kIhoLibrary = fs::path(TAVRIK_SHARED_DATA) / "s52/iho_preslib_4.0/PresLib_e4.0.0.dai";
const fs::path kKeptList = fs::path(TAVRIK_SOURCE_DIR) / "docs/building.md";
// The heading under which the first table lists the kept differences.
constexpr const char* kKeptHeading = "### Look-up answers kept as the default source gives them";
// A class code the dictionary does not know: the service answers it with the fallback rows.
constexpr std::int32_t kUnknownClass = 9999;
constexpr std::size_t kAcronymLength = 6;

// Where a table's answer stands in the reply: the request group and the rule position within
// the feature's positions.
struct AnswerSlot {
    LookupTableKind table;
    const char* name;  // as the kept list writes it
    RuleGroup group;
    std::size_t slot;
};
constexpr AnswerSlot kSlots[] = {
    {LookupTableKind::SimplifiedPoints, "simplified", RuleGroup::Points, 0},
    {LookupTableKind::PaperPoints, "paper chart", RuleGroup::Points, 1},
    {LookupTableKind::Lines, "lines", RuleGroup::Lines, 0},
    {LookupTableKind::SymbolizedAreas, "symbolized", RuleGroup::Areas, 0},
    {LookupTableKind::PlainAreas, "plain", RuleGroup::Areas, 1},
};

const AnswerSlot& SlotOf(LookupTableKind table)
{
    return *std::find_if(std::begin(kSlots), std::end(kSlots),
                         [table](const AnswerSlot& slot) { return slot.table == table; });
}

// The tables a cell of the kept list names: one table's name, or "points" and "boundaries" for
// both tables of a kind, separated by commas.
std::set<LookupTableKind> TablesNamed(const std::string& cell)
{
    std::set<LookupTableKind> tables;
    std::stringstream names(cell);
    for (std::string name; std::getline(names, name, ',');) {
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        for (const AnswerSlot& slot : kSlots) {
            const bool both = (name == "points" && slot.group == RuleGroup::Points) ||
                              (name == "boundaries" && slot.group == RuleGroup::Areas);
            if (both || name == slot.name) tables.insert(slot.table);
        }
    }
    return tables;
}

// S-52's names of the display categories, by the number a rule carries.
std::string CategoryName(std::uint8_t category)
{
    switch (category) {
        case 1: return "DISPLAYBASE";
        case 2: return "STANDARD";
        case 3: return "OTHER";
        case 4: return "MARINERS";
        default: return std::to_string(category);
    }
}

// What a rule draws, one mark per instruction, and where it is drawn, its display category and
// viewing group, sorted: "SY(BOYSPP11)", "SY(FAIRWY51,ORIENT)", "LS(DASH,2,TRFCD)",
// "LC(NAVARE51)", "AC(DEPDW)", "AP(VEGATN03)", "CS(RESTRN)", for texts of either kind the
// attributes they write and their colour, "TX(OBJNAM,CHBLK)" (the words around a value, '%s'
// against 'bn %s', are not compared), and "DISC(STANDARD)" and "LUCM(26210)".
std::vector<std::string> Marks(const InstList& list, std::uint8_t category, std::int32_t viewingGroup,
                               const PresentationLibrary& library)
{
    const auto name = [](const std::string* found) { return found != nullptr ? *found : std::string("?"); };
    const auto symbol = [&](std::int16_t index) { return name(ItemNameAt(&library, LibraryTable::kSymbols, index)); };
    const auto colour = [&](std::int16_t index) { return name(ColorNameAt(&library, index)); };
    std::vector<std::string> marks;
    for (const auto& instruction : list) {
        const InstBS& any = *instruction;
        std::string mark;
        switch (any.type) {
            case kInstSY: mark = "SY(" + symbol(static_cast<const InstSY&>(any).symbol) + ")"; break;
            case kInstSYA: {
                const auto& sy = static_cast<const InstSYA&>(any);
                mark = "SY(" + symbol(sy.symbol) + "," + sy.attribute + ")";
                break;
            }
            case kInstSYD: {
                const auto& sy = static_cast<const InstSYD&>(any);
                mark = "SY(" + symbol(sy.symbol) + "," + std::to_string(std::lround(sy.rotation)) + ")";
                break;
            }
            case kInstLS: {
                const auto& ls = static_cast<const InstLS&>(any);
                const char* dash = ls.dash == 1 ? "DASH" : ls.dash == 2 ? "DOTT" : "SOLD";
                mark = std::string("LS(") + dash + "," + std::to_string(ls.width) + "," + colour(ls.color) + ")";
                break;
            }
            case kInstLC: {
                const std::int16_t index = static_cast<const InstLC&>(any).linestyle;
                mark = "LC(" + name(ItemNameAt(&library, LibraryTable::kLinestyles, index)) + ")";
                break;
            }
            case kInstAC: {
                const auto& ac = static_cast<const InstAC&>(any);
                mark = "AC(" + colour(ac.color) + (ac.alpha != 255 ? "," + std::to_string(ac.alpha) : "") + ")";
                break;
            }
            case kInstAP: {
                const std::int16_t index = static_cast<const InstAP&>(any).pattern;
                mark = "AP(" + name(ItemNameAt(&library, LibraryTable::kPatterns, index)) + ")";
                break;
            }
            case kInstCS:
                mark = "CS(" + std::string(ProcedureName(static_cast<const InstCS&>(any).procedure)) + ")";
                break;
            case kInstTX: {
                const auto& tx = static_cast<const InstTX&>(any);
                mark = "TX(" + tx.text + "," + colour(tx.color) + ")";
                break;
            }
            case kInstTE: {
                const auto& te = static_cast<const InstTE&>(any);
                mark = "TX(";
                for (const std::string& attribute : te.attributes) mark += attribute + ",";
                mark += colour(te.color) + ")";
                break;
            }
            default: mark = "kind " + std::to_string(any.type);
        }
        marks.push_back(mark);
    }
    marks.push_back("DISC(" + CategoryName(category) + ")");
    marks.push_back("LUCM(" + std::to_string(viewingGroup) + ")");
    std::sort(marks.begin(), marks.end());
    return marks;
}

// The marks of `a` that `b` lacks, counting repeats.
std::vector<std::string> Without(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

std::string Joined(const std::vector<std::string>& words, const char* separator, const char* none)
{
    if (words.empty()) return none;
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// One row of the kept list: for these tables, classes and attribute conditions (any, when not
// given), S-52 4.0 draws `s52` where the service draws `answered`, all else alike.
struct KeptDifference {
    int line = 0;
    std::set<LookupTableKind> tables;
    std::set<std::string> classes;
    std::optional<std::vector<std::string>> conditions;
    std::vector<std::string> s52;
    std::vector<std::string> answered;
    bool seen = false;
};

bool IsMarinersClass(const std::string& objectClass)
{
    return std::all_of(objectClass.begin(), objectClass.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::vector<std::string> Words(std::string cell)
{
    std::erase(cell, '`');
    std::vector<std::string> words;
    std::stringstream in(cell);
    for (std::string word; in >> word;) {
        if (word.back() == ',') word.pop_back();
        words.push_back(word);
    }
    if (words == std::vector<std::string>{"none"}) words.clear();
    return words;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
    return cells;
}

// The kept list: the first table after its heading, columns tables, classes, attributes, S-52
// 4.0's marks, the service's marks, why a mariner reads the same.
std::vector<KeptDifference> ReadKeptList()
{
    std::ifstream in(kKeptList);
    std::vector<KeptDifference> kept;
    bool underHeading = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line == kKeptHeading) underHeading = true;
        if (!underHeading) continue;
        if (!line.starts_with("|")) {
            if (!kept.empty()) break;
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        const bool head = cells.size() > 0 && (Words(cells[0]) == std::vector<std::string>{"Tables"} ||
                                               cells[0].find("---") != std::string::npos);
        if (cells.size() < 6 || head) continue;
        KeptDifference row;
        row.line = number;
        row.tables = TablesNamed(cells[0]);
        const std::vector<std::string> classes = Words(cells[1]);
        row.classes.insert(classes.begin(), classes.end());
        const std::vector<std::string> conditions = Words(cells[2]);
        if (conditions != std::vector<std::string>{"any"}) row.conditions = conditions;
        row.s52 = Words(cells[3]);
        row.answered = Words(cells[4]);
        std::sort(row.s52.begin(), row.s52.end());
        std::sort(row.answered.begin(), row.answered.end());
        EXPECT_FALSE(row.tables.empty() || row.classes.empty())
            << kKeptList << ":" << number << " names no table or class";
        kept.push_back(std::move(row));
    }
    return kept;
}

// A question for the service: a feature with exactly the attribute values of `row`.
struct Question {
    LookupTableKind table;
    std::string objectClass;
    FeatureAttributes attributes;
    std::size_t position;  // of its answer among its group's rule positions
};

class LookupAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kIhoLibrary)) GTEST_SKIP() << "the IHO library is missing: " << kIhoLibrary;
        ASSERT_TRUE(LoadShippedPresentationLibrary(library_)) << "the embedded presentation library does not load";
        const auto bytes = FindResource("IDR_TAVRIK_DICT");
        MemReader reader(bytes);
        ASSERT_TRUE(!bytes.empty() && dictionary_.Load(&reader)) << "the embedded dictionary does not load";
        ASSERT_EQ(dictionary_.FindClass(kUnknownClass), nullptr);
        ASSERT_TRUE(s52_.Load(kIhoLibrary.string())) << kIhoLibrary;
        ASSERT_TRUE(served_.Load(TAVRIK_SYMBOL_SOURCE)) << TAVRIK_SYMBOL_SOURCE;
    }

    // The feature with the row's attribute values: a condition without a value ("ORIENT") asks
    // for the attribute with any value, one with "?" for its absence. False, and a failure, when
    // the dictionary lacks the row's class: the service could not be asked about it, and a feature
    // of that class would not be converted either.
    bool FeatureOf(const LookupEntry& row, RuleFeature& feature, FeatureAttributes& attributes) const
    {
        feature.classCode = row.objectClass == LookupTables::kFallbackClass ? kUnknownClass
                                                                            : dictionary_.ClassCode(row.objectClass);
        EXPECT_NE(feature.classCode, 0) << "LU" << row.fileId << ": the dictionary lacks the class " << row.objectClass;
        if (feature.classCode == 0) return false;
        for (const std::string& condition : row.conditions) {
            const S57AttrDef* attribute = dictionary_.AttributeCode(condition.substr(0, kAcronymLength));
            EXPECT_NE(attribute, nullptr) << condition;
            std::string value = condition.substr(std::min(condition.size(), kAcronymLength));
            if (attribute == nullptr || value == "?") continue;
            if (value.find_first_not_of(' ') == std::string::npos)
                value = attribute->valueType == kS57CodedString || attribute->valueType == kS57FreeText ? "A" : "1";
            feature.attributes.emplace_back(attribute->code, value);
            attributes.emplace(condition.substr(0, kAcronymLength), value);
        }
        return true;
    }

    // S-52's own marks for a row, read as the service reads an instruction: every command of the
    // row must name what the library holds, or the comparison would miss it.
    std::vector<std::string> MarksOfRow(const LookupEntry& row)
    {
        PresentationLibrary* previous = g_presentationLibrary;
        g_presentationLibrary = &library_;
        InstList list;
        ParseSyminsInstructions(row.instruction, list);
        g_presentationLibrary = previous;
        const auto commands =
            row.instruction.empty() ? 0 : std::count(row.instruction.begin(), row.instruction.end(), ';') + 1;
        EXPECT_EQ(static_cast<std::ptrdiff_t>(list.size()), commands) << "LU" << row.fileId << ": " << row.instruction;
        return Marks(list, row.displayCategory, row.viewingGroup, library_);
    }

    PresentationLibrary library_;
    S57Dictionary dictionary_;
    LookupTables s52_;
    LookupTables served_;
};

TEST_F(LookupAgreement, EveryRowOfS52IsAnsweredAsS52OrAsTheKeptListSays)
{
    const bool servesS52 = std::string(TAVRIK_SYMBOL_SOURCE).ends_with(".dai");
    const Standin::ChartService service(served_, dictionary_, library_);

    std::vector<Question> questions;
    RulePayload payload;
    payload.productSpecification = 1;
    s52_.ForEachClass([&](LookupTableKind table, const std::string& objectClass, const std::vector<LookupEntry>& rows) {
        const AnswerSlot& slot = SlotOf(table);
        auto& group = payload.groups[static_cast<std::size_t>(slot.group)];
        // The mariners' own classes (lower-case acronyms) have no S-57 code to be asked with: the
        // program draws them itself.
        if (IsMarinersClass(objectClass)) return;
        for (const LookupEntry& row : rows) {
            RuleFeature feature;
            FeatureAttributes attributes;
            if (!FeatureOf(row, feature, attributes)) continue;
            const auto perFeature = static_cast<std::size_t>(RulePositionsPerFeature(slot.group));
            const std::size_t position = group.size() * perFeature + slot.slot;
            questions.push_back({table, objectClass, attributes, position});
            group.push_back(std::move(feature));
        }
    });
    EXPECT_GT(questions.size(), 1200u);

    const std::vector<std::uint8_t> records = service.BuildRecords(payload);
    std::array<std::size_t, kRuleGroupCount> counts{};
    for (std::size_t g = 0; g < kRuleGroupCount; ++g) counts[g] = payload.groups[g].size();
    const auto reply = ParseRuleReply(records.data(), records.size(), counts);
    ASSERT_TRUE(reply);

    std::vector<KeptDifference> kept = servesS52 ? std::vector<KeptDifference>() : ReadKeptList();
    EXPECT_TRUE(servesS52 || !kept.empty()) << "no kept list under \"" << kKeptHeading << "\" in " << kKeptList;
    std::string unlisted;
    for (const Question& question : questions) {
        // S-52's rule may choose a later row with more conditions that the feature also meets.
        const LookupEntry* chosen = s52_.Find(question.table, question.objectClass, question.attributes, dictionary_);
        ASSERT_NE(chosen, nullptr);
        const std::vector<std::string> s52 = MarksOfRow(*chosen);
        const AnswerSlot& slot = SlotOf(question.table);
        const std::int32_t position = reply->positions[static_cast<std::size_t>(slot.group)].at(question.position);
        ASSERT_GE(position, 1);
        const ServiceRule& rule = reply->rules.at(static_cast<std::size_t>(position - 1));
        InstList list;
        ASSERT_TRUE(ReadInstList(list, rule.instructions.data(), rule.instructions.size(), &library_));
        const std::vector<std::string> answered = Marks(list, rule.displayCategory, rule.viewingGroup, library_);
        const std::vector<std::string> s52Only = Without(s52, answered);
        const std::vector<std::string> answeredOnly = Without(answered, s52);
        if (s52Only.empty() && answeredOnly.empty()) continue;
        const auto listed = std::find_if(kept.begin(), kept.end(), [&](const KeptDifference& row) {
            return row.tables.contains(question.table) && row.classes.contains(question.objectClass) &&
                   (!row.conditions || *row.conditions == chosen->conditions) && row.s52 == s52Only &&
                   row.answered == answeredOnly;
        });
        if (listed != kept.end()) {
            listed->seen = true;
            continue;
        }
        unlisted += "\n| " + std::string(slot.name) + " | " + question.objectClass + " | " +
                    Joined(chosen->conditions, " ", "none") + " | `" + Joined(s52Only, "` `", "none") + "` | `" +
                    Joined(answeredOnly, "` `", "none") + "` | (LU" + std::to_string(chosen->fileId) + ")";
    }
    EXPECT_TRUE(unlisted.empty()) << "the service answers these rows of S-52 4.0 otherwise, and the kept list in "
                                  << kKeptList << " does not hold them:" << unlisted;
    for (const KeptDifference& row : kept)
        EXPECT_TRUE(row.seen) << kKeptList << ":" << row.line << " keeps a difference that no row of S-52 4.0 shows";
}

}  // namespace
}  // namespace Tavrik
