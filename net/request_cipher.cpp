// TEA over a framed text, written in base64 over the program's alphabet.
#include "net/request_cipher.h"

#include "core/random.h"

#include <cstring>

namespace Tavrik {

namespace {

// The order the program's alphabet is shuffled from. The array also holds a terminator, so copies
// take kAlphabetSize characters, not its sizeof.
constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kAlphabetSize = 64;
// Cannot be mistaken for a decoded value, since those run from 0 to 63.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// The program's constants from which the alphabet and the key are drawn; the cloud service
// derives the same ones.
constexpr std::uint32_t kAlphabetSeed = 0x5AB1E7C3u;
constexpr std::array<std::uint32_t, 4> kInitialKeyWords = {0x7A3F19D2u, 0x1C4E8B65u, 0x93D7205Fu, 0x4B6AE1C8u};
constexpr int kAlphabetSwaps = 200;

constexpr std::uint32_t kTeaDelta = 0x9E3779B9u;
constexpr int kTeaCycles = 32;
constexpr std::size_t kBlockBytes = 8;
constexpr std::size_t kLengthBytes = 4;

// Holds the alphabet, its reverse table and the key that the functions below share. It starts with
// the standard alphabet, so base64 already works before InitRequestCipher runs.
struct CipherState {
    char alphabet[kAlphabetSize];
    std::uint8_t reverse[256];
    TeaKey key{};
    CipherState() {
        std::memcpy(alphabet, kStandardAlphabet, kAlphabetSize);
        std::memset(reverse, kNotInAlphabet, sizeof(reverse));
        for (std::size_t i = 0; i < kAlphabetSize; ++i) reverse[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
};

// Built on first use. The accesses take no lock, which is why the alphabet and key must be set
// before several threads encode or decode.
CipherState& State() {
    static CipherState state;
    return state;
}

// Assembles the value by shifts, so it does not depend on the machine's byte order or on
// alignment: 05 00 00 00 gives 5.
std::uint32_t ReadLe32(const std::uint8_t* bytes) noexcept {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void WriteLe32(std::uint32_t value, std::uint8_t* bytes) noexcept {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void AppendLe32(std::uint32_t value, std::vector<std::uint8_t>& out) {
    std::uint8_t bytes[4];
    WriteLe32(value, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

// Draws everything from seeded generators, so two programs with the same constants, generator and
// order of draws arrive at the same alphabet and key.
void InitRequestCipher() {
    std::string alphabet = kStandardAlphabet;
    MtSeed(kAlphabetSeed);
    for (int i = 0; i < kAlphabetSwaps; ++i) {
        // The mask leaves an index from 0 to 63. Both numbers are drawn even when they turn out
        // equal; skipping one would shift every later draw.
        const std::uint32_t a = MtNext() & 0x3F;
        const std::uint32_t b = MtNext() & 0x3F;
        if (a != b) std::swap(alphabet[a], alphabet[b]);
    }
    // Swaps only reorder the characters, so none repeats and the call cannot fail here.
    SetBase64Alphabet(alphabet);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kInitialKeyWords.size(); ++i) {
        // Each seed is the running total of the words so far, wrapping at 32 bits, so altering one
        // word also alters the seeds after it.
        sum += kInitialKeyWords[i];
        MtSeed(sum);
        State().key[i] = MtNext();
    }
}

bool SetBase64Alphabet(const std::string& alphabet) {
    if (alphabet.size() < kAlphabetSize) return false;
    CipherState& state = State();
    // Entries of the previous alphabet must go first, or they would look like repeats below.
    std::memset(state.reverse, kNotInAlphabet, sizeof(state.reverse));
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        // A plain char may be negative, which would index outside the table.
        const auto c = static_cast<unsigned char>(alphabet[i]);
        state.alphabet[i] = alphabet[i];
        // A character standing for two values could not be decoded.
        if (state.reverse[c] != kNotInAlphabet) return false;
        state.reverse[c] = static_cast<std::uint8_t>(i);
    }
    return true;
}

std::string Base64Alphabet() {
    // The stored alphabet has no terminator, so its length is passed.
    return std::string(State().alphabet, kAlphabetSize);
}

TeaKey RequestKey() {
    return State().key;
}

std::size_t Base64EncodedLength(std::size_t length) noexcept {
    // Three bytes make four characters; one byte left over makes two and two make three. For 8
    // bytes: 4 * 2 + 3 = 11.
    return 4 * (length / 3) + (length % 3 == 1 ? 2 : 0) + (length % 3 == 2 ? 3 : 0);
}

std::size_t Base64Encode(const std::uint8_t* bytes, std::int64_t length, char* out) {
    if (!bytes || length < 1 || !out) return 0;
    const char* alphabet = State().alphabet;
    const auto size = static_cast<std::size_t>(length);
    std::size_t written = 0;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 | static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        // Takes six bits at a time from the top: bytes 01 02 03 give positions 0, 16, 8 and 3.
        for (int shift = 18; shift >= 0; shift -= 6) out[written++] = alphabet[(group >> shift) & 0x3F];
    }
    if (size - i == 1) {
        // The missing low bits count as zero: the single byte FF gives positions 63 and 48.
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        out[written++] = alphabet[(group >> 18) & 0x3F];
        out[written++] = alphabet[(group >> 12) & 0x3F];
    } else if (size - i == 2) {
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 | static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        out[written++] = alphabet[(group >> 18) & 0x3F];
        out[written++] = alphabet[(group >> 12) & 0x3F];
        out[written++] = alphabet[(group >> 6) & 0x3F];
    }
    return written;
}

std::string Base64Encode(const std::uint8_t* bytes, std::int64_t length) {
    if (!bytes || length < 1) return {};
    std::string text(Base64EncodedLength(static_cast<std::size_t>(length)), '\0');
    text.resize(Base64Encode(bytes, length, text.data()));
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(const std::string& text) {
    if (text.size() % 4 == 1) return std::nullopt;  // no byte count encodes to such a length
    const std::uint8_t* reverse = State().reverse;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const std::uint8_t value = reverse[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) return std::nullopt;
        // Positions 63 and 48 collect 12 bits, FF0 in hexadecimal: the top eight give the byte FF,
        // and four bits stay for the next character.
        group = (group << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
            group &= (1u << bits) - 1;
        }
    }
    return bytes;
}

// Each half is changed by a mix of the other, and the second line uses the y just changed. The
// sums rely on unsigned wrap-around.
void TeaEncipherBlock(std::uint32_t& y, std::uint32_t& z, const TeaKey& key) noexcept {
    std::uint32_t sum = 0;
    for (int cycle = 0; cycle < kTeaCycles; ++cycle) {
        sum += kTeaDelta;
        y += ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
        z += ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
    }
}

void TeaDecipherBlock(std::uint32_t& y, std::uint32_t& z, const TeaKey& key) noexcept {
    // The sum enciphering ends with, 0xC6EF3720 after wrapping. The loop then undoes the steps
    // backwards, z before y.
    std::uint32_t sum = kTeaDelta * kTeaCycles;
    for (int cycle = 0; cycle < kTeaCycles; ++cycle) {
        z -= ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
        y -= ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
        sum -= kTeaDelta;
    }
}

std::string EncipherRequestText(const std::string& text) {
    if (text.empty()) return {};
    const std::size_t framed = kLengthBytes + text.size();
    // Rounds up to whole blocks, and the zeros become the fill: 3 text bytes frame to 7 and take
    // 8, while 5 frame to 9 and take 16.
    std::vector<std::uint8_t> frame((framed + kBlockBytes - 1) / kBlockBytes * kBlockBytes, 0);
    WriteLe32(static_cast<std::uint32_t>(text.size()), frame.data());
    std::memcpy(frame.data() + kLengthBytes, text.data(), text.size());
    const TeaKey key = State().key;
    for (std::size_t block = 0; block < frame.size(); block += kBlockBytes) {
        std::uint32_t y = ReadLe32(&frame[block]);
        std::uint32_t z = ReadLe32(&frame[block + 4]);
        TeaEncipherBlock(y, z, key);
        WriteLe32(y, &frame[block]);
        WriteLe32(z, &frame[block + 4]);
    }
    return Base64Encode(frame.data(), static_cast<std::int64_t>(frame.size()));
}

std::optional<std::string> DecipherRequestText(const std::string& encoded) {
    // Mirrors EncipherRequestText, which gives an empty text no frame at all.
    if (encoded.empty()) return std::string();
    auto frame = Base64Decode(encoded);
    // Whole blocks, at least one, keep the reads of both halves and of the length within the
    // frame.
    if (!frame || frame->empty() || frame->size() % kBlockBytes != 0) return std::nullopt;
    const TeaKey key = State().key;
    for (std::size_t block = 0; block < frame->size(); block += kBlockBytes) {
        std::uint32_t y = ReadLe32(&(*frame)[block]);
        std::uint32_t z = ReadLe32(&(*frame)[block + 4]);
        TeaDecipherBlock(y, z, key);
        WriteLe32(y, &(*frame)[block]);
        WriteLe32(z, &(*frame)[block + 4]);
    }
    const std::uint32_t length = ReadLe32(frame->data());
    // Widened before the addition, so with a 64-bit size_t a huge length cannot wrap past the
    // check below. A 16-byte frame admits lengths 5 to 12.
    const std::size_t framed = kLengthBytes + static_cast<std::size_t>(length);
    // The fill must be shorter than a block and made of zero bytes, else the key or the text is wrong.
    if (length == 0 || framed > frame->size() || frame->size() - framed >= kBlockBytes) return std::nullopt;
    for (std::size_t i = framed; i < frame->size(); ++i)
        if ((*frame)[i] != 0) return std::nullopt;
    // Built with an explicit length, so zero bytes inside the text survive.
    return std::string(reinterpret_cast<const char*>(frame->data()) + kLengthBytes, length);
}

void AppendRequestField(const std::string& text, std::vector<std::uint8_t>& body, const std::uint8_t* raw,
                        std::int64_t rawLength) {
    const std::string encoded = EncipherRequestText(text);
    // Counts the encoded characters only, not the raw bytes, so a reader must learn the raw length
    // some other way. An empty text leaves just a zero prefix.
    AppendLe32(static_cast<std::uint32_t>(encoded.size()), body);
    body.insert(body.end(), encoded.begin(), encoded.end());
    if (raw && rawLength > 0) body.insert(body.end(), raw, raw + rawLength);
}

bool ReadRequestField(const std::vector<std::uint8_t>& body, std::size_t& offset, std::string& text) {
    // The offset is compared first because the unsigned subtraction would wrap for one past the
    // end.
    if (offset > body.size() || body.size() - offset < kLengthBytes) return false;
    const std::uint32_t length = ReadLe32(body.data() + offset);
    // Compares with what remains instead of adding to the offset, so a large length cannot
    // overflow.
    if (body.size() - offset - kLengthBytes < length) return false;
    const std::string encoded(reinterpret_cast<const char*>(body.data()) + offset + kLengthBytes, length);
    auto decoded = DecipherRequestText(encoded);
    if (!decoded) return false;
    // Reached only after deciphering succeeded, so a failed call leaves both text and offset as
    // they were.
    text = std::move(*decoded);
    // Stops at the raw bytes, if there are any. A 3-byte text encodes to 11 characters, so the
    // offset moves by 15.
    offset += kLengthBytes + length;
    return true;
}

}  // namespace Tavrik
