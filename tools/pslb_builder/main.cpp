// Builds the presentation-library container that the program embeds.
//
//   pslb_builder (--xml chartsymbols.xml | --dai library.dai) --extras extra_symbols.json
//                --colours colour_table.txt --out tavrik.pslb
//
// The output is written to a temporary file beside it and renamed, so an interrupted build never
// leaves a partial container behind.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "presentation/presentation_library.h"
#include "tools/pslb_builder/chart_symbols_xml.h"
#include "tools/pslb_builder/dai_file.h"
#include "tools/pslb_builder/library_assembly.h"

namespace {

using namespace Tavrik;
using namespace Tavrik::PslbBuilder;

int Usage()
{
    std::fputs("usage: pslb_builder (--xml FILE | --dai FILE) --extras FILE --colours FILE --out FILE\n", stderr);
    return 2;
}

bool WriteAtomically(const PresentationLibrary& library, const std::string& path, std::string& error)
{
    const std::string temporary = path + ".tmp";
    std::FILE* stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        error = "cannot create " + temporary;
        return false;
    }
    const bool written = library.WriteBinary(stream);
    const bool closed = std::fclose(stream) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + temporary;
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot rename " + temporary + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    if (argc % 2 == 0 || options.count("--xml") + options.count("--dai") != 1 || !options.contains("--extras") ||
        !options.contains("--colours") || !options.contains("--out")) {
        return Usage();
    }

    AssemblyInput input;
    input.extrasPath = options["--extras"];
    input.colourTablePath = options["--colours"];
    std::string error;
    const bool read = options.contains("--xml") ? ReadChartSymbolsXml(options["--xml"], input.items, error)
                                                : ReadDaiFile(options["--dai"], input.items, error);
    PresentationLibrary library;
    if (!read || !AssembleLibrary(input, library, error) || !WriteAtomically(library, options["--out"], error)) {
        std::fprintf(stderr, "pslb_builder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
