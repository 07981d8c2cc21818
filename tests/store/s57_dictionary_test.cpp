// The S-57 dictionary: the shipped dictionary built from the S-57 catalogue, checked against
// real cells read by GDAL, and the loader's refusal of malformed streams.
#include "store/s57_dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "core/reader.h"
#include "platform/resources.h"
#include "tests/store/store_test_support.h"

namespace Tavrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- stream construction -------------------------------------------------------------------

void AppendUint16(std::uint16_t value, Bytes& out)
{
    // The low byte goes first, so a pair count of 1 is written as 01 00. The cast keeps the low
    // eight bits, and the shift on the next line brings down the high ones.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Translations are held in a vector and not a map, so that a test can write the same locale twice
// and in a chosen order.
struct Translation {
    std::string locale;
    std::string name;
};

// The record body of a class (two type bytes) or an attribute (three).
Bytes Record(std::int32_t code, const Bytes& typeBytes, const std::string& acronym, const std::string& name,
             const std::vector<Translation>& translations)
{
    // Layout: four bytes of code, the type bytes, acronym, name, a two-byte pair count, then
    // locale and name for each pair. Each string carries a two-byte length in front. The record's
    // own length is not part of the body; AppendRecord puts it before the body, so that tests can
    // also pair a body with a wrong length.
    Bytes out;
    WriteInt32(code, out);
    out.insert(out.end(), typeBytes.begin(), typeBytes.end());
    AppendString16(acronym, out);
    AppendString16(name, out);
    AppendUint16(static_cast<std::uint16_t>(translations.size()), out);
    for (const Translation& translation : translations) {
        AppendString16(translation.locale, out);
        AppendString16(translation.name, out);
    }
    return out;
}

Bytes ClassRecord(std::int32_t code, const std::string& acronym, std::uint8_t kind = kS57GeographicObject)
{
    // The two type bytes are the kind and then the group, here 9. For "DEPARE" the body is 4 + 2 +
    // (2 + 6) + (2 + 11) + 2 + (2 + 5) + (2 + 6) = 44 bytes, as the two Chinese characters take
    // six bytes in UTF-8.
    return Record(code, {kind, 9}, acronym, acronym + " name", {{"zh_CN", "名称"}});
}

Bytes AttributeRecord(std::int32_t code, const std::string& acronym)
{
    // An attribute has one type byte more than a class: attribute class, value type, group. A
    // loader that read it with the class layout would take the group for the first byte of the
    // acronym's length.
    return Record(code, {kS57FeatureAttribute, kS57FreeText, 9}, acronym, acronym + " name", {{"zh_CN", "名称"}});
}

Bytes Header(std::int32_t classCount, std::int32_t attributeCount, std::int32_t version = 20170405)
{
    // The header takes 16 bytes: four of magic with its closing zero, then version, class count
    // and attribute count at four bytes each. The counts are signed, so a test can write negative
    // ones.
    Bytes out = {'D', 'I', 'C', 0};
    WriteInt32(version, out);
    WriteInt32(classCount, out);
    WriteInt32(attributeCount, out);
    return out;
}

void AppendRecord(const Bytes& record, Bytes& out)
{
    // The length covers the body alone, not its own four bytes. It is measured here, so a body
    // that was padded or cut beforehand still gets a length that matches it.
    WriteInt32(static_cast<std::int32_t>(record.size()), out);
    out.insert(out.end(), record.begin(), record.end());
}

// A stream whose header counts the given records, each written with its own length.
Bytes Stream(const std::vector<Bytes>& classes, const std::vector<Bytes>& attributes, std::int32_t version = 20170405)
{
    // All classes come before all attributes, in the same order as their counts in the header.
    // Nothing in a record says which of the two it is, so its position decides.
    Bytes out = Header(static_cast<std::int32_t>(classes.size()), static_cast<std::int32_t>(attributes.size()), version);
    for (const auto* records : {&classes, &attributes}) {
        for (const Bytes& record : *records) AppendRecord(record, out);
    }
    return out;
}

bool LoadBytes(S57Dictionary& dictionary, const Bytes& bytes)
{
    // The reader is given a pointer to the caller's bytes, and both last until Load returns. An
    // empty vector gives a reader over zero bytes, which the closed-reader test relies on.
    MemReader reader(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return dictionary.Load(&reader);
}

bool IsEmpty(const S57Dictionary& dictionary)
{
    // The lookups are asked as well as the lists, because an index that outlived its list would
    // still answer. 42, "DEPARE" and "CATOBS" are what the malformed-stream test loads first, so a
    // leftover of that load shows up here. An unknown class acronym gives code 0, an unknown
    // attribute acronym a null pointer.
    return dictionary.Classes().empty() && dictionary.Attributes().empty() && dictionary.Version() == 0 &&
           dictionary.FindClass(42) == nullptr && dictionary.ClassCode("DEPARE") == 0 &&
           dictionary.FindAttribute(42) == nullptr && dictionary.AttributeCode("CATOBS") == nullptr;
}

// ---- the shipped dictionary ----------------------------------------------------------------

class ShippedDictionary : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests below can
    // use the dictionary without checking that it loaded.
    void SetUp() override
    {
        const auto resource = FindResource("IDR_TAVRIK_DICT");
        ASSERT_FALSE(resource.empty()) << "the build embeds the dictionary";
        MemReader reader(resource);
        ASSERT_TRUE(dictionary.Load(&reader));
    }

    // GoogleTest builds a new fixture for each test, so the resource is loaded afresh each time
    // and no test sees changes made by another.
    S57Dictionary dictionary;
};

TEST_F(ShippedDictionary, HoldsTheWholeCatalogueWithAChineseNameEach)
{
    EXPECT_EQ(dictionary.Version(), 20170405);

    // Indexed by the kind of a class. The ASSERT_LE at the top of the loop has to stay ahead of
    // the increment, since a larger kind would write past the four counters.
    int kinds[4] = {};
    int catalogueClasses = 0;
    for (const auto& def : dictionary.Classes()) {
        ASSERT_LE(def->kind, kS57CartographicObject) << def->acronym;
        // Only codes 1 to 504 enter the totals. Classes outside that range, such as 17054 and
        // 26001, still go through the other checks of the loop. The four totals by kind add up to
        // the whole: 163 + 13 + 3 + 5 = 184.
        if (def->code >= 1 && def->code <= 504) {
            ++catalogueClasses;
            ++kinds[def->kind];
        }
        // The group follows from the code: 42 must be in group 9, 17054 in group 8.
        EXPECT_EQ(def->group, def->code >= 17000 ? 8 : 9) << def->acronym;
        ASSERT_EQ(def->names.size(), 1U) << def->acronym;
        EXPECT_FALSE(def->names.at("zh_CN").empty()) << def->acronym;
        EXPECT_FALSE(def->name.empty()) << def->acronym;
        // Comparing addresses shows that the lookup hands out the very object the list owns. If
        // two classes shared a code, one of them would fail here.
        EXPECT_EQ(dictionary.FindClass(def->code), def.get());
        EXPECT_EQ(dictionary.ClassCode(def->acronym), def->code);
    }
    EXPECT_EQ(catalogueClasses, 184);
    EXPECT_EQ(kinds[kS57GeographicObject], 163);
    EXPECT_EQ(kinds[kS57MetaObject], 13);
    EXPECT_EQ(kinds[kS57CollectionObject], 3);
    EXPECT_EQ(kinds[kS57CartographicObject], 5);

    int catalogueAttributes = 0;
    for (const auto& def : dictionary.Attributes()) {
        ASSERT_LE(def->attributeClass, kS57SpatialAttribute) << def->acronym;
        ASSERT_LE(def->valueType, kS57FreeText) << def->acronym;
        // The same split as for classes: code 30000, for example, is checked but not counted.
        // Codes have gaps, so 200 attributes are spread over 1 to 402.
        if (def->code >= 1 && def->code <= 402) ++catalogueAttributes;
        EXPECT_EQ(def->group, def->code >= 17000 ? 8 : 9) << def->acronym;
        ASSERT_EQ(def->names.size(), 1U) << def->acronym;
        EXPECT_FALSE(def->names.at("zh_CN").empty()) << def->acronym;
        EXPECT_EQ(dictionary.FindAttribute(def->code), def.get());
        // For attributes the acronym lookup returns the definition itself, where ClassCode returns
        // a number, so the address can be compared once more.
        EXPECT_EQ(dictionary.AttributeCode(def->acronym), def.get());
    }
    EXPECT_EQ(catalogueAttributes, 200);
}

TEST_F(ShippedDictionary, TellingRows)
{
    struct ClassRow {
        std::int32_t code;
        const char* acronym;
        std::uint8_t kind;
        std::uint8_t group;
        const char* name;
        const char* chinese;
    };
    // The rows take in each kind from 0 to 3 and both groups; 17054 and 26001 are the ones in
    // group 8. The kinds are written as plain numbers, so renumbering the constants would be
    // noticed here.
    const ClassRow classes[] = {
        {4, "ACHARE", 0, 9, "Anchorage area", "锚泊区"},  {129, "SOUNDG", 0, 9, "Sounding", "水深"},
        {302, "M_COVR", 1, 9, "Coverage", "覆盖范围"},    {400, "C_AGGR", 2, 9, "Aggregation", "集合"},
        {504, "$TEXTS", 3, 9, "Text", "文本"},            {26001, "BERARE", 0, 8, "Berth area", "停泊区"},
        {42, "DEPARE", 0, 9, "Depth area", "深度区"},     {43, "DEPCNT", 0, 9, "Depth contour", "等深线"},
        {5, "BCNCAR", 0, 9, "Beacon, cardinal", "方位立标"}, {17054, "bunsta", 0, 8, "Bunker station", "燃料补给站"},
        {75, "LIGHTS", 0, 9, "Light", "灯标"},            {159, "WRECKS", 0, 9, "Wreck", "沉船"},
        {86, "OBSTRN", 0, 9, "Obstruction", "障碍物"},
    };
    for (const ClassRow& row : classes) {
        SCOPED_TRACE(row.acronym);
        const S57ClassDef* def = dictionary.FindClass(row.code);
        // This check is fatal because the lines after it dereference the pointer. It ends the
        // whole test, so the rows that follow a missing class are not examined.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->acronym, row.acronym);
        EXPECT_EQ(def->kind, row.kind);
        EXPECT_EQ(def->group, row.group);
        EXPECT_EQ(def->name, row.name);
        EXPECT_EQ(def->names.at("zh_CN"), row.chinese);
    }

    struct AttributeRow {
        std::int32_t code;
        const char* acronym;
        std::uint8_t attributeClass;
        std::uint8_t valueType;
        std::uint8_t group;
        const char* name;
        const char* chinese;
    };
    // Between them the rows use the attribute classes 0 to 2 and the value types 0 to 5, each at
    // least once.
    const AttributeRow attributes[] = {
        {18, "CATCOV", 0, 0, 9, "Category of coverage", "作用范围类"},
        {116, "OBJNAM", 0, 5, 9, "Object name", "物标名称"},
        {133, "SCAMIN", 0, 3, 9, "Scale minimum", "最小比例尺"},
        {179, "VALSOU", 0, 2, 9, "Value of sounding", "水深值"},
        {301, "NOBJNM", 1, 5, 9, "Object name in national language", "用国家语言表示的物标名称"},
        {30000, "UPDMSG", 0, 5, 8, "Update message", "更新信息"},
        {87, "DRVAL1", 0, 2, 9, "Depth range value 1", "深度范围最小值"},
        {402, "QUAPOS", 2, 0, 9, "Quality of position", "定位质量"},
        {75, "COLOUR", 0, 1, 9, "Colour", "颜色"},
        {1, "AGENCY", 0, 4, 9, "Agency responsible for production", "生产机构"},
    };
    for (const AttributeRow& row : attributes) {
        SCOPED_TRACE(row.acronym);
        // Attributes are looked up by acronym and classes above by code, so each table is entered
        // by one key and the other key is compared.
        const S57AttrDef* def = dictionary.AttributeCode(row.acronym);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->code, row.code);
        EXPECT_EQ(def->attributeClass, row.attributeClass);
        EXPECT_EQ(def->valueType, row.valueType);
        EXPECT_EQ(def->group, row.group);
        EXPECT_EQ(def->name, row.name);
        EXPECT_EQ(def->names.at("zh_CN"), row.chinese);
    }
}

TEST_F(ShippedDictionary, ClassesAndAttributesAreSeparateTablesComparedByteForByte)
{
    // Code 42 is in use in both tables, with different meanings. One index shared by classes and
    // attributes would lose one of the two.
    EXPECT_EQ(dictionary.FindClass(42)->acronym, "DEPARE");
    EXPECT_EQ(dictionary.FindAttribute(42)->acronym, "CATOBS");
    EXPECT_EQ(dictionary.ClassCode("CATOBS"), 0);
    EXPECT_EQ(dictionary.AttributeCode("DEPARE"), nullptr);
    // Neither letter case nor a trailing space is forgiven. Some acronyms, such as "bunsta", are
    // stored in lower case, so folding the case would change what a lookup means.
    EXPECT_EQ(dictionary.ClassCode("depare"), 0);
    EXPECT_EQ(dictionary.ClassCode("DEPARE "), 0);
    EXPECT_EQ(dictionary.ClassCode(""), 0);
    EXPECT_EQ(dictionary.AttributeCode("objnam"), nullptr);
    // 0 is ClassCode's answer for an unknown acronym. Since FindClass(0) is null, the two calls
    // can be chained and an unknown acronym ends in a null pointer.
    EXPECT_EQ(dictionary.FindClass(0), nullptr);
    EXPECT_EQ(dictionary.FindClass(-1), nullptr);
    // 193 lies inside the catalogue's range but is one of its gaps.
    EXPECT_EQ(dictionary.FindAttribute(193), nullptr);
}

TEST_F(ShippedDictionary, BuildTreeFileEqualsTheEmbeddedResource)
{
    const std::string path = std::string(TAVRIK_BINARY_DIR) + "/tavrik.dict";
    ASSERT_TRUE(std::filesystem::exists(path)) << "the build leaves tavrik.dict in the build tree";
    FileReader reader;
    ASSERT_TRUE(reader.Open(path));
    S57Dictionary fromFile;
    ASSERT_TRUE(fromFile.Load(&reader));
    // The two copies are compared by their record counts and their total length in bytes, not byte
    // by byte.
    ASSERT_EQ(fromFile.Classes().size(), dictionary.Classes().size());
    ASSERT_EQ(fromFile.Attributes().size(), dictionary.Attributes().size());
    EXPECT_EQ(std::filesystem::file_size(path), FindResource("IDR_TAVRIK_DICT").size());
}

// Every object class GDAL's S-57 driver finds in real cells is known by its acronym.
TEST_F(ShippedDictionary, KnowsTheClassesOfRealCells)
{
    if (!test::HasProgram("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    const char* cells[] = {"s57/noaa_US4MD81M/US4MD81M.000", "s57/ecdis_chart1/ENC_ROOT/AA5C1AB1.000",
                           "s57/ecdis_chart1/ENC_ROOT/AA5C1MOO.000"};
    int checked = 0;
    for (const char* relative : cells) {
        const auto path = test::SharedFile(relative);
        // Cells are optional test data: one that is absent is passed over, and the counter below
        // tells whether any was examined.
        if (!path) continue;
        // The file is opened read-only, and -q cuts the report down to the list of layers. The
        // single quotes keep a path with spaces in one piece.
        const auto listing = test::RunCommand("ogrinfo -ro -q '" + *path + "'");
        ASSERT_TRUE(listing.has_value()) << relative;
        std::istringstream lines(*listing);
        std::string line;
        while (std::getline(lines, line)) {
            // "12: DEPARE (Polygon)"; DSID is the driver's data-set record, not an object class.
            const auto colon = line.find(": ");
            // Lines without ": " are not layer lines.
            if (colon == std::string::npos) continue;
            // In "12: DEPARE (Polygon)" the colon is at 2, the acronym starts at 4 and the next
            // space is at 10, so the length is 10 - 2 - 2 = 6. Without a space after the acronym
            // the length becomes huge, and substr stops at the end of the line.
            const std::string acronym = line.substr(colon + 2, line.find(' ', colon + 2) - colon - 2);
            if (acronym == "DSID") continue;
            EXPECT_NE(dictionary.ClassCode(acronym), 0) << acronym << " in " << relative;
            ++checked;
        }
    }
    // With nothing examined the test would pass without having proved anything, so it reports a
    // skip instead.
    if (checked == 0) GTEST_SKIP() << "the shared S-57 cells are missing";
}

// The builder refuses a name table that misses a class, names one the dictionary lacks or gives
// a row the wrong acronym, so the shipped dictionary cannot lose a Chinese name unnoticed.
TEST(S57DictionaryBuilder, RefusesAnIncompleteOrWrongNameTable)
{
    const std::string builder = std::string(TAVRIK_BINARY_DIR) + "/tools/dict_builder/dict_builder";
    const std::string folder = std::string(TAVRIK_SOURCE_DIR) + "/tools/dict_builder/";
    const std::string catalogue = "/usr/share/gdal/";
    if (!std::filesystem::exists(builder) || !std::filesystem::exists(catalogue + "s57objectclasses.csv"))
        GTEST_SKIP() << "the dictionary builder or GDAL's S-57 catalogue files are missing";
    std::ifstream in(folder + "zh_cn_names.tsv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A file that could not be opened gives no lines and is caught here, before the cases run on
    // an empty table.
    ASSERT_GT(lines.size(), 300U);

    // `from` must equal a whole line of the table, tabs included. If the table changes so that no
    // line matches, the builder gets it complete and succeeds, and a case that expects a refusal
    // fails instead of passing by accident.
    struct Case {
        const char* what;
        std::string from;
        std::string to;  // empty: the line is dropped
        bool builds;
    };
    // The case with the unknown code keeps the VALSOU row and adds a second row after a line break
    // inside `to`. The wrong-acronym case keeps code 42 but uses DEPCNT, a real acronym that
    // belongs to code 43.
    const Case cases[] = {
        {"complete table", "", "", true},
        {"a class without a name", "C\t42\tDEPARE\t深度区", "", false},
        {"an attribute without a name", "A\t179\tVALSOU\t水深值", "", false},
        {"a name for a code the dictionary lacks", "A\t179\tVALSOU\t水深值",
         "A\t179\tVALSOU\t水深值\nA\t999\tNOSUCH\t无", false},
        {"a row with the wrong acronym", "C\t42\tDEPARE\t深度区", "C\t42\tDEPCNT\t深度区", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so an output file left by an earlier case cannot satisfy
        // the existence check below.
        test::TempFolder scratch;
        const std::string names = scratch.File("names.tsv");
        const std::string out = scratch.File("tavrik.dict");
        {
            // The stream lives in its own block: it is flushed and closed at the closing brace,
            // before the builder reads the file.
            std::ofstream table(names);
            for (const std::string& line : lines) {
                if (line != c.from) {
                    table << line << '\n';
                } else if (!c.to.empty()) {
                    table << c.to << '\n';
                }
            }
        }
        // The error output is discarded, because most of the cases provoke a refusal on purpose.
        const std::string command = "'" + builder + "' --classes " + catalogue + "s57objectclasses.csv --attributes " +
                                    catalogue + "s57attributes.csv --extra '" + folder +
                                    "extra_definitions.tsv' --names '" + names + "' --out '" + out + "' 2>/dev/null";
        EXPECT_EQ(test::RunCommand(command).has_value(), c.builds);
        // A refused build must not leave an output file behind, not even a partial one.
        EXPECT_EQ(std::filesystem::exists(out), c.builds);
    }
}

// ---- loading rules -------------------------------------------------------------------------

TEST(S57DictionaryLoad, EmptyStreamIsAValidEmptyDictionary)
{
    S57Dictionary dictionary;
    // Version 123 tells a successful load of no records from a failed one, which would leave the
    // version at 0.
    ASSERT_TRUE(LoadBytes(dictionary, Stream({}, {}, 123)));
    EXPECT_EQ(dictionary.Version(), 123);
    EXPECT_TRUE(dictionary.Classes().empty());
    EXPECT_TRUE(dictionary.Attributes().empty());
}

TEST(S57DictionaryLoad, KeepsFileOrderTheLaterOfRepeatedLocalesAndIgnoresBytesAfterThePairs)
{
    Bytes padded = ClassRecord(7, "BCNLAT");
    // The two extra bytes go in before Stream measures the record, so they lie inside its length.
    // A loader that moved on from the last pair, and not by the record length, would start the
    // next record two bytes too early.
    padded.insert(padded.end(), {0xAA, 0xBB});
    const Bytes twice = Record(5, {kS57GeographicObject, 1}, "BCNCAR", "Beacon, cardinal",
                               {{"zh_CN", "旧"}, {"en_GB", "x"}, {"zh_CN", "方位立标"}});
    S57Dictionary dictionary;
    // Code 7 is written before code 5, so a list sorted by code would fail the order checks below.
    ASSERT_TRUE(LoadBytes(dictionary, Stream({padded, twice}, {AttributeRecord(42, "CATOBS")})));
    ASSERT_EQ(dictionary.Classes().size(), 2U);
    EXPECT_EQ(dictionary.Classes()[0]->code, 7);
    EXPECT_EQ(dictionary.Classes()[1]->code, 5);
    const S57ClassDef* beacon = dictionary.FindClass(dictionary.ClassCode("BCNCAR"));
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(beacon->group, 1);
    // The zh_CN entry that comes last has replaced the first one, although another locale stands
    // between them.
    EXPECT_EQ(beacon->names, (S57LocalNames{{"en_GB", "x"}, {"zh_CN", "方位立标"}}));
    EXPECT_EQ(dictionary.AttributeCode("CATOBS")->code, 42);
}

TEST(S57DictionaryLoad, RecordLengthBoundsAreInclusive)
{
    Bytes longest = ClassRecord(1, "ADMARE");
    // The zeros added here follow the pairs and are ignored, so the length alone decides the
    // outcome. One more byte, below, turns acceptance into refusal.
    longest.resize(S57Dictionary::kMaxRecordLength);
    S57Dictionary dictionary;
    EXPECT_TRUE(LoadBytes(dictionary, Stream({longest}, {})));
    longest.push_back(0);
    EXPECT_FALSE(LoadBytes(dictionary, Stream({longest}, {})));
    // The first load had filled the dictionary, so this also shows that the refused one cleared
    // it.
    EXPECT_TRUE(IsEmpty(dictionary));
}

// Such a load fails before anything is read, so what was loaded stays.
TEST(S57DictionaryLoad, AbsentOrClosedReaderFailsAndKeepsTheContent)
{
    S57Dictionary dictionary;
    ASSERT_TRUE(LoadBytes(dictionary, Stream({ClassRecord(42, "DEPARE")}, {})));
    EXPECT_FALSE(dictionary.Load(nullptr));
    FileReader closed;
    EXPECT_FALSE(dictionary.Load(&closed));
    // A reader over zero bytes counts as closed and the content survives. A stream that stops
    // after seven bytes is different: there reading has begun, and the next test expects an empty
    // dictionary.
    EXPECT_FALSE(LoadBytes(dictionary, {}));
    EXPECT_EQ(dictionary.ClassCode("DEPARE"), 42);
}

// Each malformed stream fails the load and leaves the dictionary empty, even after a good load.
TEST(S57DictionaryLoad, MalformedStreamsFailAndLeaveItEmpty)
{
    const Bytes good = Stream({ClassRecord(42, "DEPARE")}, {AttributeRecord(42, "CATOBS")});
    const Bytes depare = ClassRecord(42, "DEPARE");

    // Writes any length in front of any body, which AppendRecord cannot do as it measures the body
    // itself. The header announces one class and no attributes.
    auto withLength = [](std::int32_t length, const Bytes& body) {
        Bytes out = Header(1, 0);
        WriteInt32(length, out);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // The bytes are taken by value, so shortening them leaves the caller's stream intact for the
    // other cases.
    auto truncated = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // A record whose acronym length claims more bytes than the record holds.
    Bytes acronymPast = depare;
    // Offset 6 is the low byte of the acronym's length, after four bytes of code and two type
    // bytes. It goes from 6 to 64, while only 36 of the record's 44 bytes follow the length.
    acronymPast[6] = 0x40;
    // A pair count beyond the pairs present.
    Bytes pairsPast = Record(42, {0, 9}, "DEPARE", "Depth area", {{"zh_CN", "深度区"}});
    const std::size_t pairCountAt = 4 + 2 + 2 + 6 + 2 + 10;
    // The terms are code, type bytes, the acronym's length and text, and the name's length and
    // text, which makes offset 26. The count there becomes 2 although one pair follows.
    pairsPast[pairCountAt] = 2;
    // A translated name cut off by the record's end.
    const Bytes nameCut = truncated(depare, depare.size() - 1);
    // The header promises two classes and one follows, so the stream ends where the second length
    // should be.
    Bytes moreCounted = Header(2, 0);
    AppendRecord(depare, moreCounted);
    Bytes badMagic = good;
    badMagic[2] = 'X';

    struct Case {
        const char* what;
        Bytes stream;
    };
    // The cuts of `good` follow its layout: 7 bytes end inside the version, 12 end before the
    // attribute count, and 18 leave two of the four length bytes of the first record. Records cut
    // before Stream sees them have a correct length, so the fault lies inside the record. Each
    // repeated pair shares just the acronym or just the code, so either rule must hold without the
    // other.
    const Case cases[] = {
        {"short header", truncated(good, 7)},
        {"header without the counts", truncated(good, 12)},
        {"bad magic", badMagic},
        {"record length cut", truncated(good, 18)},
        {"record bytes cut", truncated(good, good.size() - 1)},
        {"more records counted than present", moreCounted},
        {"record length 0", withLength(0, {})},
        {"record length 1048577", withLength(S57Dictionary::kMaxRecordLength + 1, Bytes(16))},
        {"negative record length", withLength(-1, depare)},
        {"negative class count", Header(-1, 0)},
        {"negative attribute count", Header(0, -1)},
        {"record shorter than its code", withLength(3, {1, 2, 3})},
        {"class record without its second type byte", withLength(5, {42, 0, 0, 0, 0})},
        {"acronym past the record", Stream({acronymPast}, {})},
        {"pairs past the record", Stream({pairsPast}, {})},
        {"translated name past the record", Stream({nameCut}, {})},
        {"attribute record cut before its names", Stream({}, {truncated(AttributeRecord(1, "AGENCY"), 8)})},
        {"repeated class acronym", Stream({depare, ClassRecord(43, "DEPARE")}, {})},
        {"repeated class code", Stream({depare, ClassRecord(42, "DEPCNT")}, {})},
        {"repeated attribute acronym", Stream({}, {AttributeRecord(1, "AGENCY"), AttributeRecord(2, "AGENCY")})},
        {"repeated attribute code", Stream({}, {AttributeRecord(1, "AGENCY"), AttributeRecord(1, "BCNSHP")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S57Dictionary dictionary;
        // Each case starts from a loaded dictionary. Starting from an empty one, the check below
        // would pass even if a failed load cleared nothing.
        ASSERT_TRUE(LoadBytes(dictionary, good));
        EXPECT_FALSE(LoadBytes(dictionary, c.stream));
        EXPECT_TRUE(IsEmpty(dictionary));
    }
}

}  // namespace
}  // namespace Tavrik
