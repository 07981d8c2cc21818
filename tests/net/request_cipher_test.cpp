/*
 * Checks how request text becomes bytes on the wire and back: TEA blocks, unpadded Base64, then
 * enciphered text and the length-prefixed fields that carry it. Alphabet and key are program-wide,
 * so the fixture initialises them before each test and an alphabet set by one does not reach the
 * next. Tests that expect fixed Base64 strings set the standard alphabet first.
 */
#include "net/request_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using namespace Tavrik;

const std::string kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each test states the alphabet it relies on, since the alphabet is program-wide.
class RequestCipher : public ::testing::Test {
protected:
    void SetUp() override { InitRequestCipher(); }
};

TEST_F(RequestCipher, TeaMatchesTheReferenceVectorAndInverts) {
    // The published TEA vector: zero key, zero block.
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    TeaEncipherBlock(y, z, TeaKey{0, 0, 0, 0});
    EXPECT_EQ(y, 0x41EA3A0Au);
    EXPECT_EQ(z, 0x94BAA940u);
    // Both calls work in place, so this one starts from the ciphertext the first left in y and z.
    TeaDecipherBlock(y, z, TeaKey{0, 0, 0, 0});
    EXPECT_EQ(y, 0u);
    EXPECT_EQ(z, 0u);
}

TEST_F(RequestCipher, Base64OverTheStandardAlphabetFollowsRfc4648WithoutPadding) {
    ASSERT_TRUE(SetBase64Alphabet(kStandard));
    // One to six bytes cover each remainder of a division by three. For "f", 0x66 splits into
    // 011001 and 10, padded to 100000; these are 25 and 32, hence "Zg".
    const std::pair<std::string, std::string> cases[] = {
        {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(plain.data());
        EXPECT_EQ(Base64Encode(bytes, static_cast<std::int64_t>(plain.size())), encoded);
        const auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
    char buffer[8];
    EXPECT_EQ(Base64Encode(nullptr, 3, buffer), 0u);
    EXPECT_EQ(Base64Encode(reinterpret_cast<const std::uint8_t*>("abc"), 0, buffer), 0u);
    EXPECT_EQ(Base64Encode(reinterpret_cast<const std::uint8_t*>("abc"), 3, nullptr), 0u);
    EXPECT_FALSE(Base64Decode("Zm9vY"));  // five characters encode no byte count
    EXPECT_FALSE(Base64Decode("Zm9=")); // "=" is not in the alphabet
}

TEST_F(RequestCipher, InitialisedAlphabetIsADeterministicPermutation) {
    const std::string alphabet = Base64Alphabet();
    EXPECT_NE(alphabet, kStandard);
    // Sorting discards the order, so equality means the same 64 characters, each once.
    std::string sorted = alphabet;
    std::string standardSorted = kStandard;
    std::sort(sorted.begin(), sorted.end());
    std::sort(standardSorted.begin(), standardSorted.end());
    EXPECT_EQ(sorted, standardSorted);
    const TeaKey key = RequestKey();
    InitRequestCipher();
    EXPECT_EQ(Base64Alphabet(), alphabet);
    EXPECT_EQ(RequestKey(), key);
    EXPECT_NE(key, (TeaKey{0, 0, 0, 0}));
}

TEST_F(RequestCipher, SetAlphabetRefusesShortAndRepeatedAlphabets) {
    const std::string before = Base64Alphabet();
    EXPECT_FALSE(SetBase64Alphabet(kStandard.substr(0, 63)));
    EXPECT_EQ(Base64Alphabet(), before);
    std::string repeated = kStandard;
    // Index 10 held 'K', so 'A' would now stand for both 0 and 10 and could not be decoded to one
    // value.
    repeated[10] = 'A';
    EXPECT_FALSE(SetBase64Alphabet(repeated));
    // The surplus repeats letters, so this passes only if the check for repeats stops after 64
    // characters.
    EXPECT_TRUE(SetBase64Alphabet(kStandard + "extra characters are ignored"));
    EXPECT_EQ(Base64Alphabet(), kStandard);
}

// For "abcde", 4 + 5 = 9 bytes pad to 16, which take 22 characters. Empty text gets no frame at
// all.
TEST_F(RequestCipher, FrameLengthsGiveTheEncodedLengths) {
    // text length -> frame bytes (4 + text, padded to 8) -> base64 characters without "="
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0}, {"abcd", 11}, {"abcde", 22}, {"abcdefghijkl", 22}, {"abcdefghijklm", 32},
    };
    for (const auto& [text, characters] : cases) {
        const std::string encoded = EncipherRequestText(text);
        EXPECT_EQ(encoded.size(), characters) << text;
        const auto decoded = DecipherRequestText(encoded);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, text);
    }
}

TEST_F(RequestCipher, RoundTripsJsonWithChineseTextAndRejectsTampering) {
    const std::string text = R"({"spaceName":"测试空间","user":"张三","hash":18446744073709551615})";
    std::string encoded = EncipherRequestText(text);
    ASSERT_EQ(DecipherRequestText(encoded).value_or(""), text);
    std::string other = encoded;
    // The replacement is itself in the alphabet, so the Base64 step has no foreign character to
    // refuse.
    other[0] = other[0] == Base64Alphabet()[0] ? Base64Alphabet()[1] : Base64Alphabet()[0];
    const auto tampered = DecipherRequestText(other);
    EXPECT_TRUE(!tampered || *tampered != text);
    // Four characters fewer are three bytes fewer, so the frame is no longer a whole number of
    // 8-byte blocks.
    EXPECT_FALSE(DecipherRequestText(encoded.substr(0, encoded.size() - 4)));
}

TEST_F(RequestCipher, FieldsCarryTheirLengthAndRawBytes) {
    std::vector<std::uint8_t> body;
    const std::uint8_t raw[] = {0xDE, 0xAD, 0xBE, 0xEF};
    // Empty text still writes its four length bytes; the raw bytes follow and are not counted in
    // that length.
    AppendRequestField("", body, raw, 4);
    EXPECT_EQ(body, (std::vector<std::uint8_t>{0, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}));

    body.clear();
    AppendRequestField(R"({"a":1})", body);
    const std::string encoded = EncipherRequestText(R"({"a":1})");
    ASSERT_EQ(body.size(), 4 + encoded.size());
    // The length is little-endian: 7 characters of text make a 16-byte frame and 22 encoded
    // characters, which fit in the first byte.
    EXPECT_EQ(body[0], encoded.size());
    EXPECT_EQ(body[1] | body[2] | body[3], 0);
    std::size_t offset = 0;
    std::string text;
    ASSERT_TRUE(ReadRequestField(body, offset, text));
    EXPECT_EQ(text, R"({"a":1})");
    EXPECT_EQ(offset, body.size());

    // A length that runs past the body is refused without moving.
    body[0] = static_cast<std::uint8_t>(body[0] + 1);
    offset = 0;
    EXPECT_FALSE(ReadRequestField(body, offset, text));
    EXPECT_EQ(offset, 0u);
    const std::vector<std::uint8_t> tooShort = {1, 0};
    EXPECT_FALSE(ReadRequestField(tooShort, offset, text));
}

}  // namespace
