// S-52 drawing instructions: the objects of which every portrayal rule is made.
//
// A rule is an ordered list of instructions (`InstList`): texts (TX, TE), point symbols (SY, SYA,
// SYD), lines (LS, LC, SL), area fills (AC, AP), conditional-procedure calls (CS) and four kinds
// of our own (SYS, DIR, SEC, DP) that the conditional procedures and the auxiliary-chart styles
// make. Colours, symbols, line styles and patterns are held as int16 indices into the loaded
// presentation library, -1 when a name was unknown; names exist only in the stored and text forms.
// Equal instructions hash equal: the rule and instruction-list interning depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tavrik {

class PresentationLibrary;

// Kind codes: the value of `InstBS::type` and the first byte of every stored instruction.
enum InstCode : std::uint8_t {
    kInstTX = 1,
    kInstTE = 2,
    kInstSY = 3,
    kInstSYA = 4,
    kInstSYD = 5,
    kInstSYS = 6,
    kInstDIR = 7,
    kInstSEC = 8,
    kInstLS = 9,
    kInstLC = 10,
    kInstAC = 11,
    kInstAP = 12,
    kInstCS = 13,
    kInstDP = 14,
    kInstSL = 15,
};
inline constexpr std::uint8_t kLastInstCode = kInstSL;

// The abstract instruction. An instruction belongs to exactly one list, which owns it.
class InstBS {
public:
    explicit InstBS(std::uint8_t code) noexcept : type(code) {}
    virtual ~InstBS() = default;

    // Reads the kind's stored body from data[position, size) and advances `position` past it.
    // False when the body would run past `size`; `position` is then meaningless.
    virtual bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                            const PresentationLibrary* library) = 0;
    // Appends the kind's stored body (without the kind byte).
    virtual void WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const = 0;
    virtual std::unique_ptr<InstBS> Clone() const = 0;
    // True when `other` is not null, has the same type and equal parameters.
    virtual bool Equals(const InstBS* other) const = 0;
    // Folds the type and the parameters into `seed`.
    virtual void Hash(std::uint64_t& seed) const = 0;

    std::uint8_t type;

protected:
    InstBS(const InstBS&) = default;
    InstBS& operator=(const InstBS&) = default;
    bool SameType(const InstBS* other) const noexcept { return other != nullptr && other->type == type; }
};

// The operations of InstBS that every kind overrides, declared alike in each class below.
#define TAVRIK_INST_OVERRIDES                                                                         \
    bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,                \
                    const PresentationLibrary* library) override;                                     \
    void WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const override; \
    std::unique_ptr<InstBS> Clone() const override;                                                   \
    bool Equals(const InstBS* other) const override;                                                  \
    void Hash(std::uint64_t& seed) const override;

// Text from a literal in single quotes or from one attribute; the TX part of TE.
class InstTX : public InstBS {
public:
    InstTX() noexcept : InstBS(kInstTX) {}
    TAVRIK_INST_OVERRIDES
    // Copies `type`, `text` and every parameter from `bodySize` to `group`.
    void CopyFrom(const InstTX& other);

    std::string text;
    std::int16_t bodySize = 10;
    std::uint8_t hAlign = 3;  // S-52 HJUST: 1 centre, 2 right, 3 left
    std::uint8_t vAlign = 3;  // S-52 VJUST: 1 bottom, 2 centre, 3 top
    std::uint8_t spacing = 1;
    std::uint8_t fontStyle = 0;  // 0 regular, 1 bold, 2 italic, 3 bold italic
    std::uint8_t wrap = 0;
    std::int8_t xOffset = 0;
    std::int8_t yOffset = 0;
    std::uint8_t hasHalo = 0;
    std::int16_t haloColor = 0;  // meaningful only with hasHalo
    std::int16_t color = 0;
    std::int32_t group = 0;

protected:
    explicit InstTX(std::uint8_t code) noexcept : InstBS(code) {}
};

// Formatted text: `text` is the format, `attributes` the acronyms whose values fill it.
class InstTE : public InstTX {
public:
    InstTE() noexcept : InstTX(kInstTE) {}
    TAVRIK_INST_OVERRIDES

    std::vector<std::string> attributes;
};

class InstSY : public InstBS {
public:
    InstSY() noexcept : InstBS(kInstSY) {}
    TAVRIK_INST_OVERRIDES

    std::int16_t symbol = 0;

protected:
    explicit InstSY(std::uint8_t code) noexcept : InstBS(code) {}
};

// A symbol rotated by the value of an attribute.
class InstSYA : public InstSY {
public:
    InstSYA() noexcept : InstSY(kInstSYA) {}
    TAVRIK_INST_OVERRIDES

    std::string attribute;
};

// A symbol rotated by a fixed angle in degrees.
class InstSYD : public InstSY {
public:
    InstSYD() noexcept : InstSY(kInstSYD) {}
    TAVRIK_INST_OVERRIDES

    float rotation = 0.0f;
};

// The kinds below without a stored body (SYS, DIR, SEC) are made only by the conditional
// procedures while drawing; stored, they are their kind byte alone.

// Several symbols drawn together at one point, in order (for example the digits of a depth).
class InstSYS : public InstBS {
public:
    InstSYS() noexcept : InstBS(kInstSYS) {}
    TAVRIK_INST_OVERRIDES

    std::vector<std::int16_t> symbols;
};

// The direction line of a light.
class InstDIR : public InstBS {
public:
    InstDIR() noexcept : InstBS(kInstDIR) {}
    TAVRIK_INST_OVERRIDES

    float length = 0.0f;
    float orientation = 0.0f;  // degrees
};

// The sector of a light: limits in degrees, bearing2 up to 720 when the sector crosses north.
class InstSEC : public InstBS {
public:
    InstSEC() noexcept : InstBS(kInstSEC) {}
    TAVRIK_INST_OVERRIDES

    float length = 0.0f;
    float bearing1 = 0.0f;
    float bearing2 = 0.0f;
    std::int32_t arcRadius = 0;
    std::int16_t color = 0;
};

// A simple line: solid, dashed or dotted.
class InstLS : public InstBS {
public:
    InstLS() noexcept : InstBS(kInstLS) {}
    TAVRIK_INST_OVERRIDES

    std::uint8_t dash = 0;  // 0 solid, 1 dashed, 2 dotted
    std::uint8_t width = 1;
    std::int16_t color = 0;
};

// A complex line style.
class InstLC : public InstBS {
public:
    InstLC() noexcept : InstBS(kInstLC) {}
    TAVRIK_INST_OVERRIDES

    std::int16_t linestyle = 0;
};

// An area colour fill.
class InstAC : public InstBS {
public:
    InstAC() noexcept : InstBS(kInstAC) {}
    TAVRIK_INST_OVERRIDES

    std::int16_t color = 0;
    std::uint8_t alpha = 255;
};

// An area pattern fill.
class InstAP : public InstBS {
public:
    InstAP() noexcept : InstBS(kInstAP) {}
    TAVRIK_INST_OVERRIDES

    std::int16_t pattern = 0;
};

// A call of a conditional symbology procedure, by its code 1 to 28.
class InstCS : public InstBS {
public:
    InstCS() noexcept : InstBS(kInstCS) {}
    TAVRIK_INST_OVERRIDES

    std::uint8_t procedure = 0;
};

// A depth point: the value of a numeric feature-store field drawn as a sounding.
class InstDP : public InstBS {
public:
    InstDP() noexcept : InstBS(kInstDP) {}
    TAVRIK_INST_OVERRIDES

    std::string field;
};

// A stroked line with the canvas's cap and join codes (any value but 1 and 2 is round).
class InstSL : public InstBS {
public:
    InstSL() noexcept : InstBS(kInstSL) {}
    TAVRIK_INST_OVERRIDES

    std::int16_t color = 0;
    std::uint8_t width = 1;
    std::uint8_t cap = 1;   // 0 round, 1 butt, 2 square
    std::uint8_t join = 0;  // 0 round, 1 miter, 2 bevel
};

// A new instruction of the kind whose code is the low byte of `code`, with its defaults; null for
// 0 and for every code above 15.
std::unique_ptr<InstBS> CreateInstruction(int code);

// Drawing category by which the conditional procedures order their output: 1 area fills,
// 2 lines, 3 point symbols, 4 texts, 5 procedure calls, 0 anything else.
int InstDrawCategory(const InstBS& instruction) noexcept;

// An S-52 clockwise angle in degrees as the counter-clockwise whole degrees 0..359 the symbol
// renderer turns by: 90 gives 270, 359.6 gives 0.
std::uint16_t ReverseAngle360(double degrees) noexcept;

}  // namespace Tavrik

#undef TAVRIK_INST_OVERRIDES
