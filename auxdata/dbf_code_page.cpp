// Only the code pages that shapefiles of this program's users carry are named; anything else
// is read as the ANSI code page, as the program always did.
#include "auxdata/dbf_code_page.h"

#include "core/code_page.h"

#include <array>
#include <cctype>
#include <string>

namespace Tavrik {

namespace {

struct CodePageName {
    std::string_view name;  // upper case, without blanks, dashes or underscores
    int codePage;
};

constexpr std::array<CodePageName, 13> kNames = {{
    {"UTF8", kCodePageUtf8},
    {"65001", kCodePageUtf8},
    {"CP936", kCodePageGbk},
    {"936", kCodePageGbk},
    {"GBK", kCodePageGbk},
    {"GB2312", kCodePageGbk},
    {"CP1252", kCodePageWestern},
    {"1252", kCodePageWestern},
    {"WINDOWS1252", kCodePageWestern},
    {"ISO88591", kCodePageWestern},
    {"LATIN1", kCodePageWestern},
    // Language-driver bytes: 0x57 is ANSI 1252, 0x4D the Chinese GBK page.
    {"LDID/87", kCodePageWestern},
    {"LDID/77", kCodePageGbk},
}};

}  // namespace

int DbfCodePage(const char* reported) {
    if (!reported) return kCodePageAnsi;
    std::string key;
    for (const char* c = reported; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (std::isspace(byte) || byte == '-' || byte == '_') continue;
        key += static_cast<char>(std::toupper(byte));
    }
    for (const CodePageName& entry : kNames)
        if (key == entry.name) return entry.codePage;
    return kCodePageAnsi;
}

}  // namespace Tavrik
