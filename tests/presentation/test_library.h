// A small presentation library for instruction tests: real S-52 colour tokens (the first eight
// of the shipped table, in its order), three palettes, and a few named symbols, line styles and
// patterns. Installs itself as g_presentationLibrary for the life of the fixture object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presentation/presentation_library.h"

namespace Tavrik::testing {

// Index of each token in the fixture's colour table.
enum TestColor : std::int16_t { kNODTA, kCURSR, kCHBLK, kCHGRD, kCHGRF, kCHRED, kCHGRN, kCHYLW };

class TestLibrary {
public:
    TestLibrary() {
        ColorTable& colors = library_.GetColorTable();
        const std::vector<std::string> tokens = {"NODTA", "CURSR", "CHBLK", "CHGRD", "CHGRF", "CHRED", "CHGRN", "CHYLW"};
        for (const std::string& token : tokens) {
            colors.AddName(token);
        }
        for (std::uint8_t scheme = 0; scheme < 3; ++scheme) {
            std::vector<PaletteEntry> palette(tokens.size(), PaletteEntry{scheme, scheme, scheme, 0xFF});
            colors.AddPalette(scheme, palette);
        }
        AddNamed<Symbol>(library_.GetSymbols(), {"DEFSYM01", "LIGHTS11", "BOYLAT13"});
        AddNamed<Linestyle>(library_.GetLinestyles(), {"ACHARE51", "NAVARE51"});
        AddNamed<Pattern>(library_.GetPatterns(), {"AIRARE02", "DIAMOND1"});
        previous_ = g_presentationLibrary;
        g_presentationLibrary = &library_;
    }
    ~TestLibrary() { g_presentationLibrary = previous_; }
    TestLibrary(const TestLibrary&) = delete;
    TestLibrary& operator=(const TestLibrary&) = delete;

    PresentationLibrary& Get() noexcept { return library_; }
    const PresentationLibrary* operator->() const noexcept { return &library_; }

private:
    template <typename Kind>
    static void AddNamed(Symbols& table, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            auto element = std::make_unique<Kind>();
            element->SetName(name);
            table.Append(std::move(element));
        }
    }

    PresentationLibrary library_;
    PresentationLibrary* previous_ = nullptr;
};

}  // namespace Tavrik::testing
