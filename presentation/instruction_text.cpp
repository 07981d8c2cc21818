// Parsers of the two instruction text forms. The commands that both forms share (SY, LS, LC, AP,
// CS) are read alike; TX, TE and AC differ, and DP and SL exist only in our own form.
#include "presentation/instruction_text.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "presentation/library_refs.h"
#include "presentation/presentation_library.h"

namespace Tavrik {
namespace {

using Args = std::vector<std::string>;

// A command piece is "XX(" + arguments + ")": the arguments start after these three characters
// and the last character is taken for the closing parenthesis without checking it.
constexpr std::size_t kCommandHeadLength = 3;
constexpr std::size_t kCommandNameLength = 2;

// Argument counts of the text commands: the own TX has STRING and twelve parameters, the S-52 TX
// STRING and eight; TE adds at least one attribute to either.
constexpr std::size_t kOwnTextParameters = 12;
constexpr std::size_t kSyminsTextParameters = 8;

// The S-52 attribute acronyms that rotate a symbol are six characters long.
constexpr std::size_t kAcronymLength = 6;

constexpr std::array<std::string_view, 28> kProcedureNames = {
    "CLRLIN", "DATCVR", "DEPARE", "DEPCNT", "DEPVAL", "LEGLIN", "LIGHTS", "LITDSN", "OBSTRN", "OWNSHP",
    "PASTRK", "QUAPOS", "QUALIN", "QUAPNT", "RESARE", "RESTRN", "RESCSP", "SAFCON", "SLCONS", "SEABED",
    "SNDFRM", "SOUNDG", "SYMINS", "TOPMAR", "UDWHAZ", "VESSEL", "VRMEBL", "WRECKS"};

// S-52 transparency codes 0 to 3 as fill opacity.
constexpr std::array<std::uint8_t, 4> kTransparencyAlpha = {255, 192, 128, 64};

// The C library's decimal conversion of the leading part of the text, like atoi, but without its
// undefined behaviour on overflow: the value saturates, then the callers keep its low bits.
std::int32_t Integer(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(value);
}

template <typename T>
T LowBits(const std::string& text) {
    return static_cast<T>(Integer(text));
}

float Real(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

bool StartsWithQuote(const std::string& text) { return !text.empty() && text.front() == '\''; }
bool EndsWithQuote(const std::string& text) { return !text.empty() && text.back() == '\''; }

std::string Unquoted(std::string text) {
    TrimLeft(text, "'");
    TrimRight(text, "'");
    return text;
}

// Joins args[first..last] into args[first] with "," between them.
void JoinPieces(Args& args, std::size_t first, std::size_t last) {
    for (std::size_t i = first + 1; i <= last; ++i) {
        args[first] += ',';
        args[first] += args[i];
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(first) + 1,
               args.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

std::uint8_t ProcedureCode(const std::string& name) {
    if (name.size() < kAcronymLength) {
        return 0;
    }
    const std::string_view head(name.data(), kAcronymLength);
    for (std::size_t i = 0; i < kProcedureNames.size(); ++i) {
        if (kProcedureNames[i] == head) {
            return static_cast<std::uint8_t>(i + 1);
        }
    }
    return 0;
}

class Parser {
public:
    Parser(const PresentationLibrary* library, InstList& list) noexcept : library_(library), list_(list) {}

    // Runs `command` for every ";"-separated piece of the text with its name and arguments.
    template <typename Command>
    void ForEachCommand(const std::string& text, Command command) {
        std::size_t position = 0;
        while (position < text.size()) {
            const std::string piece = NextToken(text, position, ';');
            if (piece.size() < kCommandNameLength) {
                continue;
            }
            Args args;
            if (piece.size() > kCommandHeadLength + 1) {
                SplitString(piece.substr(kCommandHeadLength, piece.size() - kCommandHeadLength - 1), ",", args);
            }
            command(piece.substr(0, kCommandNameLength), args);
        }
    }

    // The commands that read alike in both forms; false when `name` is none of them.
    bool SharedCommand(const std::string& name, const Args& args) {
        if (name == "SY") {
            Symbol(args);
        } else if (name == "LS") {
            SimpleLine(args);
        } else if (name == "LC") {
            if (args.size() == 1) {
                AddItem<InstLC>(LibraryTable::kLinestyles, args[0], &InstLC::linestyle);
            }
        } else if (name == "AP") {
            if (!args.empty()) {
                AddItem<InstAP>(LibraryTable::kPatterns, args[0], &InstAP::pattern);
            }
        } else if (name == "CS") {
            Procedure(args);
        } else {
            return false;
        }
        return true;
    }

    void OwnText(const Args& args) {
        if (args.size() == kOwnTextParameters + 1) {
            auto tx = std::make_unique<InstTX>();
            OwnTextParameters(*tx, args);
            list_.push_back(std::move(tx));
        }
    }

    void OwnFormattedText(const Args& args) {
        if (args.size() < kOwnTextParameters + 2) {
            return;
        }
        auto te = std::make_unique<InstTE>();
        te->attributes.assign(args.begin() + 1, args.end() - kOwnTextParameters);
        OwnTextParameters(*te, args);
        list_.push_back(std::move(te));
    }

    void OwnAreaColor(const Args& args) {
        if (args.size() == 1 || args.size() == 2) {
            auto ac = std::make_unique<InstAC>();
            ac->color = Color(args[0]);
            if (args.size() == 2) {
                ac->alpha = LowBits<std::uint8_t>(args[1]);
            }
            list_.push_back(std::move(ac));
        }
    }

    void DepthPoint(const Args& args) {
        if (args.size() == 1) {
            auto dp = std::make_unique<InstDP>();
            dp->field = args[0];
            list_.push_back(std::move(dp));
        }
    }

    void StrokedLine(const Args& args) {
        if (args.size() != 4) {
            return;
        }
        auto sl = std::make_unique<InstSL>();
        sl->width = LowBits<std::uint8_t>(args[0]);
        sl->color = Color(args[1]);
        sl->cap = args[2] == "BUTT" ? 1 : args[2] == "SQUARE" ? 2 : 0;
        sl->join = args[3] == "MITER" ? 1 : args[3] == "BEVEL" ? 2 : 0;
        list_.push_back(std::move(sl));
    }

    // S-52 TX: a quoted STRING split at its commas is joined again when it spans the pieces up
    // to the ninth-last.
    void SyminsText(Args args) {
        const std::size_t expected = kSyminsTextParameters + 1;
        if (args.size() > expected) {
            const std::size_t ninthLast = args.size() - expected;
            if (!StartsWithQuote(args[0]) || !EndsWithQuote(args[ninthLast])) {
                return;
            }
            JoinPieces(args, 0, ninthLast);
        }
        if (args.size() != expected) {
            return;
        }
        auto tx = std::make_unique<InstTX>();
        SyminsTextParameters(*tx, args);
        list_.push_back(std::move(tx));
    }

    // S-52 TE: each quoted piece before the last eight is joined with the pieces up to the one
    // that closes its quote (or up to the ninth-last when none does).
    void SyminsFormattedText(Args args) {
        const std::size_t minimum = kSyminsTextParameters + 2;
        if (args.size() < minimum) {
            return;
        }
        for (std::size_t i = 0; i + kSyminsTextParameters < args.size(); ++i) {
            if (!StartsWithQuote(args[i])) {
                continue;
            }
            const std::size_t ninthLast = args.size() - kSyminsTextParameters - 1;
            std::size_t last = ninthLast;
            for (std::size_t j = i; j <= ninthLast; ++j) {
                if (EndsWithQuote(args[j])) {
                    last = j;
                    break;
                }
            }
            JoinPieces(args, i, last);
        }
        if (args.size() < minimum) {
            return;
        }
        auto te = std::make_unique<InstTE>();
        for (auto it = args.begin() + 1; it != args.end() - kSyminsTextParameters; ++it) {
            te->attributes.push_back(Unquoted(*it));
        }
        SyminsTextParameters(*te, args);
        list_.push_back(std::move(te));
    }

    void SyminsAreaColor(const Args& args) {
        if (args.size() != 1 && args.size() != 2) {
            return;
        }
        auto ac = std::make_unique<InstAC>();
        ac->color = Color(args[0]);
        if (args.size() == 2) {
            const std::int32_t code = Integer(args[1]);
            if (code >= 0 && static_cast<std::size_t>(code) < kTransparencyAlpha.size()) {
                ac->alpha = kTransparencyAlpha[static_cast<std::size_t>(code)];
            }
        }
        list_.push_back(std::move(ac));
    }

private:
    std::int16_t Color(const std::string& name) const { return ColorIndexOf(library_, name); }

    // An instruction of one named library entry; dropped when the library has no such entry.
    template <typename Inst>
    void AddItem(LibraryTable table, const std::string& name, std::int16_t Inst::*field) {
        const std::int16_t index = ItemIndexOf(library_, table, name);
        if (index >= 0) {
            auto instruction = std::make_unique<Inst>();
            instruction.get()->*field = index;
            list_.push_back(std::move(instruction));
        }
    }

    void Symbol(const Args& args) {
        if (args.size() == 1) {
            AddItem<InstSY>(LibraryTable::kSymbols, args[0], &InstSY::symbol);
            return;
        }
        if (args.size() != 2) {
            return;
        }
        const std::int16_t index = ItemIndexOf(library_, LibraryTable::kSymbols, args[0]);
        if (index < 0) {
            return;
        }
        if (IsNumber(args[1])) {
            auto syd = std::make_unique<InstSYD>();
            syd->symbol = index;
            syd->rotation = Real(args[1]);
            list_.push_back(std::move(syd));
        } else if (args[1].size() == kAcronymLength) {
            auto sya = std::make_unique<InstSYA>();
            sya->symbol = index;
            sya->attribute = args[1];
            list_.push_back(std::move(sya));
        }
    }

    void SimpleLine(const Args& args) {
        if (args.size() != 3) {
            return;
        }
        auto ls = std::make_unique<InstLS>();
        ls->dash = args[0] == "DASH" ? 1 : args[0] == "DOTT" ? 2 : 0;
        ls->width = LowBits<std::uint8_t>(args[1]);
        ls->color = Color(args[2]);
        list_.push_back(std::move(ls));
    }

    void Procedure(const Args& args) {
        if (args.size() != 1) {
            return;
        }
        const std::uint8_t code = ProcedureCode(args[0]);
        if (code != 0) {
            auto cs = std::make_unique<InstCS>();
            cs->procedure = code;
            list_.push_back(std::move(cs));
        }
    }

    // The text and the last twelve arguments of an own-form TX or TE.
    void OwnTextParameters(InstTX& tx, const Args& args) const {
        tx.text = args[0];
        const std::size_t p = args.size() - kOwnTextParameters;
        tx.bodySize = LowBits<std::int16_t>(args[p]);
        tx.hAlign = LowBits<std::uint8_t>(args[p + 1]);
        tx.vAlign = LowBits<std::uint8_t>(args[p + 2]);
        tx.spacing = LowBits<std::uint8_t>(args[p + 3]);
        tx.fontStyle = LowBits<std::uint8_t>(args[p + 4]);
        tx.wrap = LowBits<std::uint8_t>(args[p + 5]);
        tx.xOffset = LowBits<std::int8_t>(args[p + 6]);
        tx.yOffset = LowBits<std::int8_t>(args[p + 7]);
        tx.hasHalo = LowBits<std::uint8_t>(args[p + 8]);
        tx.haloColor = tx.hasHalo != 0 ? Color(args[p + 9]) : 0;
        tx.color = Color(args[p + 10]);
        tx.group = Integer(args[p + 11]);
    }

    // The text and the last eight arguments (HJUST to DISPLAY) of an S-52 TX or TE.
    void SyminsTextParameters(InstTX& tx, const Args& args) const {
        constexpr std::uint8_t kWrappingSpace = 3;
        constexpr char kBoldWeight = '6';
        // CHARS is 'fwsss': style, weight, width, then the body size from the fourth character.
        constexpr std::size_t kCharsSizeStart = 3;

        tx.text = args[0];
        const std::size_t p = args.size() - kSyminsTextParameters;
        for (auto [field, arg] : {std::pair{&tx.hAlign, p}, std::pair{&tx.vAlign, p + 1}}) {
            const auto value = LowBits<std::uint8_t>(args[arg]);
            if (value >= 1 && value <= 3) {
                *field = value;
            }
        }
        if (LowBits<std::uint8_t>(args[p + 2]) == kWrappingSpace) {
            tx.wrap = 1;
        }
        const std::string chars = Unquoted(args[p + 3]);
        if (chars.size() > kCharsSizeStart) {
            if (chars[1] == kBoldWeight) {
                tx.fontStyle = 1;
            }
            tx.bodySize = LowBits<std::int16_t>(chars.substr(kCharsSizeStart));
        }
        tx.xOffset = LowBits<std::int8_t>(args[p + 4]);
        tx.yOffset = LowBits<std::int8_t>(args[p + 5]);
        tx.color = Color(args[p + 6]);
        tx.group = Integer(args[p + 7]);
    }

    const PresentationLibrary* library_;
    InstList& list_;
};

}  // namespace

std::string_view ProcedureName(std::uint8_t code) {
    return code >= 1 && code <= kProcedureNames.size() ? kProcedureNames[code - 1u] : std::string_view();
}

std::string NextToken(const std::string& text, std::size_t& position, char separator) {
    if (position >= text.size()) {
        return {};
    }
    const std::size_t found = text.find(separator, position);
    if (found == std::string::npos) {
        std::string rest = text.substr(position);
        position = text.size();
        return rest;
    }
    std::string token = text.substr(position, found - position);
    position = found + 1;
    return token;
}

void ParseInstructions(const std::string& text, InstList& list) {
    Parser parser(g_presentationLibrary, list);
    parser.ForEachCommand(text, [&parser](const std::string& name, const Args& args) {
        if (parser.SharedCommand(name, args)) {
            return;
        }
        if (name == "TX") {
            parser.OwnText(args);
        } else if (name == "TE") {
            parser.OwnFormattedText(args);
        } else if (name == "AC") {
            parser.OwnAreaColor(args);
        } else if (name == "DP") {
            parser.DepthPoint(args);
        } else if (name == "SL") {
            parser.StrokedLine(args);
        }
    });
}

void ParseSyminsInstructions(const std::string& text, InstList& list) {
    Parser parser(g_presentationLibrary, list);
    parser.ForEachCommand(text, [&parser](const std::string& name, const Args& args) {
        if (parser.SharedCommand(name, args)) {
            return;
        }
        if (name == "TX") {
            parser.SyminsText(args);
        } else if (name == "TE") {
            parser.SyminsFormattedText(args);
        } else if (name == "AC") {
            parser.SyminsAreaColor(args);
        }
    });
}

}  // namespace Tavrik
