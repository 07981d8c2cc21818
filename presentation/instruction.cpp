// Construction, copying, equality and hashing of the instruction kinds. The stored form is in
// instruction_binary.cpp.
#include "presentation/instruction.h"

#include <cmath>

#include "presentation/instruction_hash.h"

namespace Tavrik {

// --- TX and TE ---------------------------------------------------------------------------------

void InstTX::CopyFrom(const InstTX& other) {
    // The type code is copied too, so source and target must be of the same class: a plain TX
    // given the code of a TE would pass the type check in InstTE::Equals and be cast to a class it
    // is not. A field added to InstTX has to be added here, in Equals and in Hash, because Clone
    // relies on this list and not on the copy constructor.
    type = other.type;
    text = other.text;
    bodySize = other.bodySize;
    hAlign = other.hAlign;
    vAlign = other.vAlign;
    spacing = other.spacing;
    fontStyle = other.fontStyle;
    wrap = other.wrap;
    xOffset = other.xOffset;
    yOffset = other.yOffset;
    hasHalo = other.hasHalo;
    haloColor = other.haloColor;
    color = other.color;
    group = other.group;
}

std::unique_ptr<InstBS> InstTX::Clone() const {
    auto copy = std::make_unique<InstTX>();
    copy->CopyFrom(*this);
    return copy;
}

// SameType rejects null and other kinds first, which is what makes the static_cast valid. The
// other kinds below follow the same pattern.
bool InstTX::Equals(const InstBS* other) const {
    if (!SameType(other)) {
        return false;
    }
    const auto& o = static_cast<const InstTX&>(*other);
    // The halo colour means nothing without a halo, so it is not compared then.
    return hasHalo == o.hasHalo && (hasHalo == 0 || haloColor == o.haloColor) && text == o.text &&
           bodySize == o.bodySize && hAlign == o.hAlign && vAlign == o.vAlign && spacing == o.spacing &&
           fontStyle == o.fontStyle && wrap == o.wrap && xOffset == o.xOffset && yOffset == o.yOffset &&
           color == o.color && group == o.group;
}

// Must fold no field that Equals ignores, or two equal texts could get different hashes and
// interning would miss the match.
void InstTX::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineString(seed, text);
    HashCombineInt16(seed, bodySize);
    // The offsets are cast so that the braced list has a single element type; an offset of -1 is
    // folded as 255, and equal offsets still give equal bytes.
    for (std::uint8_t byte : {hAlign, vAlign, spacing, fontStyle, wrap, static_cast<std::uint8_t>(xOffset),
                              static_cast<std::uint8_t>(yOffset), hasHalo}) {
        HashCombine(seed, byte);
    }
    // Mirrors the halo condition in Equals: two texts without a halo but with halo colours 3 and 7
    // are equal, so the colour must stay out of the hash.
    if (hasHalo != 0) {
        HashCombineInt16(seed, haloColor);
    }
    HashCombineInt16(seed, color);
    HashCombineInt32(seed, group);
}

// CopyFrom covers only the TX part, so the attribute list is copied separately.
std::unique_ptr<InstBS> InstTE::Clone() const {
    auto copy = std::make_unique<InstTE>();
    copy->CopyFrom(*this);
    copy->attributes = attributes;
    return copy;
}

// The base comparison runs first and checks the type against this object's own code, so the cast
// on the right is reached only for another TE.
bool InstTE::Equals(const InstBS* other) const {
    return InstTX::Equals(other) && attributes == static_cast<const InstTE&>(*other).attributes;
}

// Attributes are folded in list order, matching the vector comparison in Equals, where the same
// acronyms in another order make a different instruction.
void InstTE::Hash(std::uint64_t& seed) const {
    InstTX::Hash(seed);
    for (const std::string& attribute : attributes) {
        HashCombineString(seed, attribute);
    }
}

// --- point symbols -----------------------------------------------------------------------------

std::unique_ptr<InstBS> InstSY::Clone() const { return std::make_unique<InstSY>(*this); }

// Also the first half of the SYA and SYD comparisons. Since the stored type code is compared, an
// SY and an SYD with the same symbol index are never equal.
bool InstSY::Equals(const InstBS* other) const {
    return SameType(other) && symbol == static_cast<const InstSY&>(*other).symbol;
}

void InstSY::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineInt16(seed, symbol);
}

std::unique_ptr<InstBS> InstSYA::Clone() const { return std::make_unique<InstSYA>(*this); }

// The attribute is compared by name, not by the value it has on some feature.
bool InstSYA::Equals(const InstBS* other) const {
    return InstSY::Equals(other) && attribute == static_cast<const InstSYA&>(*other).attribute;
}

void InstSYA::Hash(std::uint64_t& seed) const {
    InstSY::Hash(seed);
    HashCombineString(seed, attribute);
}

std::unique_ptr<InstBS> InstSYD::Clone() const { return std::make_unique<InstSYD>(*this); }

bool InstSYD::Equals(const InstBS* other) const {
    // Exact comparison, without a tolerance: angles that were merely close would count as equal
    // yet hash differently.
    return InstSY::Equals(other) && rotation == static_cast<const InstSYD&>(*other).rotation;
}

void InstSYD::Hash(std::uint64_t& seed) const {
    InstSY::Hash(seed);
    HashCombineFloat(seed, rotation);
}

std::unique_ptr<InstBS> InstSYS::Clone() const { return std::make_unique<InstSYS>(*this); }

// Count and order both matter: symbols {4, 9} and {9, 4} are different instructions.
bool InstSYS::Equals(const InstBS* other) const {
    return SameType(other) && symbols == static_cast<const InstSYS&>(*other).symbols;
}

void InstSYS::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    // The number of symbols is not folded in separately; lists of different lengths are told apart
    // for certain by Equals.
    for (std::int16_t symbol : symbols) {
        HashCombineInt16(seed, symbol);
    }
}

// --- light parts -------------------------------------------------------------------------------

std::unique_ptr<InstBS> InstDIR::Clone() const { return std::make_unique<InstDIR>(*this); }

bool InstDIR::Equals(const InstBS* other) const {
    if (!SameType(other)) {
        return false;
    }
    const auto& o = static_cast<const InstDIR&>(*other);
    // Angles are compared as stored, without reduction to one circle, so orientations 0 and 360
    // are different.
    return length == o.length && orientation == o.orientation;
}

void InstDIR::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineFloat(seed, length);
    HashCombineFloat(seed, orientation);
}

std::unique_ptr<InstBS> InstSEC::Clone() const { return std::make_unique<InstSEC>(*this); }

bool InstSEC::Equals(const InstBS* other) const {
    if (!SameType(other)) {
        return false;
    }
    const auto& o = static_cast<const InstSEC&>(*other);
    // Limits are not normalised either: a sector from 350 to 370 differs from one written -10 to
    // 10, though both cover the same arc.
    return length == o.length && bearing1 == o.bearing1 && bearing2 == o.bearing2 && arcRadius == o.arcRadius &&
           color == o.color;
}

void InstSEC::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineFloat(seed, length);
    HashCombineFloat(seed, bearing1);
    HashCombineFloat(seed, bearing2);
    HashCombineInt32(seed, arcRadius);
    HashCombineInt16(seed, color);
}

// --- lines and fills ---------------------------------------------------------------------------

std::unique_ptr<InstBS> InstLS::Clone() const { return std::make_unique<InstLS>(*this); }

bool InstLS::Equals(const InstBS* other) const {
    if (!SameType(other)) {
        return false;
    }
    const auto& o = static_cast<const InstLS&>(*other);
    // Colours are compared as library indices, so the result holds only for instructions resolved
    // against the same library.
    return dash == o.dash && width == o.width && color == o.color;
}

void InstLS::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombine(seed, dash);
    HashCombine(seed, width);
    HashCombineInt16(seed, color);
}

std::unique_ptr<InstBS> InstLC::Clone() const { return std::make_unique<InstLC>(*this); }

bool InstLC::Equals(const InstBS* other) const {
    // An unknown name is held as -1 and compares like any other index, so two line styles with
    // different unknown names are equal.
    return SameType(other) && linestyle == static_cast<const InstLC&>(*other).linestyle;
}

void InstLC::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineInt16(seed, linestyle);
}

std::unique_ptr<InstBS> InstAC::Clone() const { return std::make_unique<InstAC>(*this); }

bool InstAC::Equals(const InstBS* other) const {
    if (!SameType(other)) {
        return false;
    }
    const auto& o = static_cast<const InstAC&>(*other);
    // Alpha takes part, so the same colour at 255 and at 128 gives two distinct fills.
    return color == o.color && alpha == o.alpha;
}

void InstAC::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineInt16(seed, color);
    HashCombine(seed, alpha);
}

std::unique_ptr<InstBS> InstAP::Clone() const { return std::make_unique<InstAP>(*this); }

bool InstAP::Equals(const InstBS* other) const {
    return SameType(other) && pattern == static_cast<const InstAP&>(*other).pattern;
}

void InstAP::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineInt16(seed, pattern);
}

std::unique_ptr<InstBS> InstSL::Clone() const { return std::make_unique<InstSL>(*this); }

bool InstSL::Equals(const InstBS* other) const {
    if (!SameType(other)) {
        return false;
    }
    const auto& o = static_cast<const InstSL&>(*other);
    // Cap and join are compared as raw codes: 0 and 5 both draw round but still make unequal
    // instructions.
    return color == o.color && width == o.width && cap == o.cap && join == o.join;
}

void InstSL::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineInt16(seed, color);
    HashCombine(seed, width);
    HashCombine(seed, cap);
    HashCombine(seed, join);
}

// --- procedure calls and depth points ----------------------------------------------------------

std::unique_ptr<InstBS> InstCS::Clone() const { return std::make_unique<InstCS>(*this); }

// Compares only which procedure is called, not what it would produce for a feature.
bool InstCS::Equals(const InstBS* other) const {
    return SameType(other) && procedure == static_cast<const InstCS&>(*other).procedure;
}

void InstCS::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombine(seed, procedure);
}

std::unique_ptr<InstBS> InstDP::Clone() const { return std::make_unique<InstDP>(*this); }

bool InstDP::Equals(const InstBS* other) const {
    return SameType(other) && field == static_cast<const InstDP&>(*other).field;
}

// The field name is hashed, not a depth, so one instruction can serve many features.
void InstDP::Hash(std::uint64_t& seed) const {
    HashCombine(seed, type);
    HashCombineString(seed, field);
}

// --- free functions ----------------------------------------------------------------------------

std::unique_ptr<InstBS> CreateInstruction(int code) {
    // The cast drops the higher bits before the choice: 259 becomes 3 and makes an SY, while 256
    // becomes 0 and -1 becomes 255, which both give null.
    switch (static_cast<std::uint8_t>(code)) {
        case kInstTX: return std::make_unique<InstTX>();
        case kInstTE: return std::make_unique<InstTE>();
        case kInstSY: return std::make_unique<InstSY>();
        case kInstSYA: return std::make_unique<InstSYA>();
        case kInstSYD: return std::make_unique<InstSYD>();
        case kInstSYS: return std::make_unique<InstSYS>();
        case kInstDIR: return std::make_unique<InstDIR>();
        case kInstSEC: return std::make_unique<InstSEC>();
        case kInstLS: return std::make_unique<InstLS>();
        case kInstLC: return std::make_unique<InstLC>();
        case kInstAC: return std::make_unique<InstAC>();
        case kInstAP: return std::make_unique<InstAP>();
        case kInstCS: return std::make_unique<InstCS>();
        case kInstDP: return std::make_unique<InstDP>();
        case kInstSL: return std::make_unique<InstSL>();
        default: return nullptr;
    }
}

// Chosen from the type code alone, so a new kind needs its own case here or it falls into category
// 0.
int InstDrawCategory(const InstBS& instruction) noexcept {
    switch (instruction.type) {
        case kInstAC:
        case kInstAP: return 1;
        case kInstLS:
        case kInstLC:
        case kInstSL: return 2;
        case kInstSY:
        case kInstSYA:
        case kInstSYD:
        case kInstSYS:
        case kInstDIR:
        case kInstSEC:
        case kInstDP: return 3;
        case kInstTX:
        case kInstTE: return 4;
        case kInstCS: return 5;
        default: return 0;
    }
}

// Reduces the angle to one circle, rounds it, then subtracts it from 360. For example 450 reduces
// to 90 and gives 270, and -90 becomes 270 and gives 90.
std::uint16_t ReverseAngle360(double degrees) noexcept {
    constexpr double kFullCircle = 360.0;
    // Must come before the arithmetic: fmod of an infinity is NaN, and converting NaN to int is
    // undefined.
    if (!std::isfinite(degrees)) {
        return 0;  // no direction to turn by
    }
    // fmod keeps the sign of its first argument, so -450 leaves -90 and needs the full circle
    // added. A tiny negative remainder can become exactly 360 in that addition, which the check
    // after rounding handles.
    double reduced = std::fmod(degrees, kFullCircle);
    if (reduced < 0.0) {
        reduced += kFullCircle;
    }
    // std::round rounds half away from zero; a value that rounds up to 360 is north again.
    const auto whole = static_cast<int>(std::round(reduced));
    // Without the test for 0, an angle such as 0.4 would return 360, outside the promised range.
    if (whole == 0 || whole == 360) {
        return 0;
    }
    // `whole` is 1 to 359 here, so the difference is too and fits the unsigned result.
    return static_cast<std::uint16_t>(360 - whole);
}

}  // namespace Tavrik
