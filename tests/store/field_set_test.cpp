// Field sets, their FIELDS blob and the conversions of field values.
#include "store/field_set.h"
#include "store/field_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tavrik {
namespace {

// Checks how a FieldSet names, finds and shares its fields, how the set travels through its byte
// form, and how a FieldValue of one type reads as another. The blob tests encode a set, then
// decode the bytes either whole or after damage, and a failed decode must leave the target set
// empty. The value tests run one table of inputs through all four conversions.
std::vector<std::string> Names(const FieldSet& set)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < set.Count(); ++i)
        names.push_back(set.At(i)->name);
    return names;
}

TEST(FieldSetAdd, TakenReservedAndEmptyNamesGetTheFirstFreeSuffix)
{
    FieldSet set;
    // Names are compared without case, and the suffix counts up from _0 until the result is free.
    // "DEPTH" finds "DEPTH_0" taken by "depth_0" and becomes "DEPTH_1"; "depth_0" is itself taken
    // and becomes "depth_0_0".
    for (const char* name : {"Depth", "depth", "TAVRIK_ID", "", "", "DEPTH", "depth_0"})
        EXPECT_TRUE(set.Add(name, kFieldInt32));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"Depth", "depth_0", "TAVRIK_ID_0", "_0", "_1",
                                                    "DEPTH_1", "depth_0_0"}));
    EXPECT_EQ(set.IndexOf("DEPTH"), 0);
    EXPECT_EQ(set.IndexOf("Depth_1"), 5);
    // The reserved name was stored with a suffix, so it cannot be found under its bare form.
    EXPECT_EQ(set.IndexOf("tavrik_id"), -1);
    EXPECT_EQ(set.At(-1), nullptr);
    EXPECT_EQ(set.At(set.Count()), nullptr);
}

TEST(FieldSetAdd, CaseFoldingTouchesAsciiLettersOnly)
{
    FieldSet set;
    ASSERT_TRUE(set.Add("Ä", kFieldText));
    // Folding beyond ASCII would make this a taken name and turn it into "ä_0".
    ASSERT_TRUE(set.Add("ä", kFieldText));
    // Different bytes outside ASCII: two distinct names, no suffix.
    EXPECT_EQ(Names(set), (std::vector<std::string>{"Ä", "ä"}));
}

TEST(FieldSetAddField, SharesTheFieldAndRefusesTakenNames)
{
    FieldSet a;
    FieldSet b;
    ASSERT_TRUE(a.Add("Name", kFieldText));
    EXPECT_FALSE(b.AddField(nullptr));
    EXPECT_TRUE(b.AddField(a.At(0)));
    // Both sets hold the same field object, not two equal ones.
    EXPECT_EQ(b.At(0), a.At(0));
    auto other = std::make_shared<FieldInfo>(FieldInfo{"NAME", kFieldInt32});
    // Add would have chosen a suffix here; AddField refuses instead, because the field it is given
    // keeps its name.
    EXPECT_FALSE(b.AddField(other));
    EXPECT_EQ(b.Count(), 1);
    // AddField does not apply the reserved-name rule.
    EXPECT_TRUE(b.AddField(std::make_shared<FieldInfo>(FieldInfo{"TAVRIK_GE", kFieldBlob})));
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    // Clearing must also empty the name lookup, or a stale index would point past the end of the
    // list.
    EXPECT_EQ(b.IndexOf("name"), -1);
}

TEST(FieldsBlob, RoundTripKeepsNamesTypesAndOrder)
{
    FieldSet set;
    set.Add("OrderNumber", kFieldInt32);
    set.Add("名称", kFieldText);
    set.Add("Last", kFieldInt64);
    set.Add("Depth", kFieldDouble);
    set.Add("GEOM", kFieldBlob);
    set.Add("Shown", kFieldBool);
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(EncodeFieldsBlob(set, blob));
    // int32 count, then type, uint16 length and bytes per field.
    ASSERT_GE(blob.size(), 7u);
    EXPECT_EQ(blob[0], 6);
    EXPECT_EQ(blob[4], kFieldInt32);
    // "OrderNumber" has 11 bytes, stored low byte first.
    EXPECT_EQ(blob[5], 11);
    EXPECT_EQ(blob[6], 0);

    FieldSet read;
    ASSERT_TRUE(DecodeFieldsBlob(blob, read));
    ASSERT_EQ(read.Count(), set.Count());
    for (std::int32_t i = 0; i < set.Count(); ++i) {
        EXPECT_EQ(read.At(i)->name, set.At(i)->name);
        EXPECT_EQ(read.At(i)->type, set.At(i)->type);
    }
}

TEST(FieldsBlob, ShortOrLyingBlobsGiveNoFields)
{
    FieldSet set;
    set.Add("Alpha", kFieldText);
    set.Add("Beta", kFieldInt32);
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(EncodeFieldsBlob(set, blob));
    FieldSet read;
    // The blob is 4 + (1 + 2 + 5) + (1 + 2 + 4) = 19 bytes long, and each prefix from 0 to 18
    // bytes has to fail.
    for (std::size_t cut = 0; cut < blob.size(); ++cut) {
        // A leftover field is put in before each round, so that an empty set afterwards proves the
        // decoder cleared it.
        read.Add("stale", kFieldText);
        EXPECT_FALSE(DecodeFieldsBlob(std::span(blob).first(cut), read)) << cut;
        EXPECT_EQ(read.Count(), 0) << cut;
    }
    std::vector<std::uint8_t> huge = blob;
    // The count becomes 0x7FFFFFFF, about two billion fields claimed by a blob of 19 bytes.
    huge[0] = 0xFF;
    huge[1] = 0xFF;
    huge[2] = 0xFF;
    huge[3] = 0x7F;
    EXPECT_FALSE(DecodeFieldsBlob(huge, read));
    huge[3] = 0xFF;  // negative count
    EXPECT_FALSE(DecodeFieldsBlob(huge, read));
    EXPECT_EQ(read.Count(), 0);
}

TEST(FieldsBlob, RefusesANameLongerThanItsLengthField)
{
    FieldSet set;
    // The length field is a uint16 and ends at 65535; cut to 16 bits, 70000 would read back as
    // 4464.
    set.Add(std::string(70000, 'x'), kFieldText);
    std::vector<std::uint8_t> blob;
    EXPECT_FALSE(EncodeFieldsBlob(set, blob));
}

TEST(FieldValueConversions, FollowTheTableOfTypes)
{
    struct Case {
        const char* what;
        FieldValue value;
        std::int32_t asInt;
        std::int64_t asInt64;
        double asDouble;
        std::string asText;
    };
    // Builds a value inside the table's initializer by running a setter on an empty one.
    const auto make = [](auto set) {
        FieldValue v;
        set(v);
        return v;
    };
    const std::uint8_t three[] = {0x0A, 0xFF, 0x00};
    const std::uint8_t four[] = {0x01, 0x00, 0x00, 0x00};
    // Doubles round halves away from zero (12.5 to 13, -12.5 to -13) and stop at the integer
    // limits, but text is cut, so "12.7" gives 12. An int64 read as int keeps its low 32 bits:
    // 0x100000005 gives 5. Doubles print with six significant digits. A blob of exactly four bytes
    // reads as an int32, low byte first, yet gives 0 as int64.
    const Case cases[] = {
        {"none", FieldValue{}, 0, 0, 0.0, ""},
        {"int32", make([](FieldValue& v) { v.SetInt(-42); }), -42, -42, -42.0, "-42"},
        {"int64", make([](FieldValue& v) { v.SetInt64(0x100000005LL); }), 5, 0x100000005LL,
         4294967301.0, "4294967301"},
        {"double", make([](FieldValue& v) { v.SetDouble(12.5); }), 13, 13, 12.5, "12.5"},
        {"negative double", make([](FieldValue& v) { v.SetDouble(-12.5); }), -13, -13, -12.5,
         "-12.5"},
        {"pi", make([](FieldValue& v) { v.SetDouble(3.14159265); }), 3, 3, 3.14159265, "3.14159"},
        {"1e8", make([](FieldValue& v) { v.SetDouble(100000000.0); }), 100000000, 100000000, 1e8,
         "1e+08"},
        {"huge double", make([](FieldValue& v) { v.SetDouble(1e300); }), 2147483647,
         9223372036854775807LL, 1e300, "1e+300"},
        {"text 12.7", make([](FieldValue& v) { v.SetText("12.7"); }), 12, 12, 12.7, "12.7"},
        {"text abc", make([](FieldValue& v) { v.SetText("abc"); }), 0, 0, 0.0, "abc"},
        {"empty text", make([](FieldValue& v) { v.SetText(""); }), 0, 0, 0.0, ""},
        {"blob of 3", make([&](FieldValue& v) { v.SetBlob(three); }), 0, 0, 0.0, "0X0AFF00"},
        {"blob of 4", make([&](FieldValue& v) { v.SetBlob(four); }), 1, 0, 0.0, "0X01000000"},
        {"empty blob", make([](FieldValue& v) { v.SetBlob({}); }), 0, 0, 0.0, ""},
        {"true", make([](FieldValue& v) { v.SetBool(true); }), 1, 1, 1.0, "TRUE"},
        {"false", make([](FieldValue& v) { v.SetBool(false); }), 0, 0, 0.0, "FALSE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.AsInt(), c.asInt) << c.what;
        EXPECT_EQ(c.value.AsInt64(), c.asInt64) << c.what;
        EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble) << c.what;
        EXPECT_EQ(c.value.AsText(), c.asText) << c.what;
    }
}

TEST(FieldValueConversions, RawBytesAreThePayloadAsItLiesInMemory)
{
    FieldValue v;
    v.SetInt(1);
    // The range takes its ends from two separate calls, so both must view the same stored bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(v.RawBytes().begin(), v.RawBytes().end()),
              (std::vector<std::uint8_t>{1, 0, 0, 0}));
    v.SetDouble(1.0);
    EXPECT_EQ(v.RawBytes().size(), 8u);
    v.SetBool(true);
    EXPECT_EQ(v.RawBytes().size(), 1u);
    v.SetText("ab");
    // Text counts its characters without a terminating zero.
    EXPECT_EQ(v.RawBytes().size(), 2u);
    v.Clear();
    EXPECT_EQ(v.Type(), kFieldNone);
    EXPECT_TRUE(v.RawBytes().empty());
}

}  // namespace
}  // namespace Tavrik
