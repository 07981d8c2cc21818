// Builds the presentation-library container that the program embeds.
//
//   pslb_builder (--xml chartsymbols.xml | --dai library.dai) --extras dai_symbols.json
//                [--extras extra_symbols.json ...] --colours colour_table.txt --out tavrik.pslb
//
// The output is written to a temporary file beside it and renamed, so an interrupted build never
// leaves a partial container behind.
//
// With a pick list instead, it writes the build's own definitions taken from an IHO library:
//
//   pslb_builder --dai library.dai --pick dai_symbols.txt --json dai_symbols.json
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "presentation/presentation_library.h"
#include "tools/pslb_builder/chart_symbols_xml.h"
#include "tools/pslb_builder/dai_file.h"
#include "tools/pslb_builder/library_assembly.h"
#include "tools/pslb_builder/picked_definitions.h"

namespace {

using namespace Tavrik;
using namespace Tavrik::PslbBuilder;

// Wrong usage gives exit code 2, while a failed build or pick gives 1, so a build script can tell
// them apart.
int Usage()
{
    std::fputs("usage: pslb_builder (--xml FILE | --dai FILE) --extras FILE [--extras FILE ...] --colours FILE --out FILE\n"
               "       pslb_builder --dai FILE --pick FILE --json FILE\n",
               stderr);
    return 2;
}

// The file at the final path is touched only by the rename, after writing and closing have both
// succeeded. Until then an older container there stays as it was.
bool WriteAtomically(const PresentationLibrary& library, const std::string& path, std::string& error)
{
    const std::string temporary = path + ".tmp";
    std::FILE* stream = std::fopen(temporary.c_str(), "wb");
    if (stream == nullptr) {
        error = "cannot create " + temporary;
        return false;
    }
    const bool written = library.WriteBinary(stream);
    // Buffered data may reach the disk only on closing, so a full disk can show up here even
    // though the write succeeded.
    const bool closed = std::fclose(stream) == 0;
    std::error_code ec;
    if (!written || !closed) {
        // The error code is passed only to keep remove from throwing; the failed write is what
        // gets reported.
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

// Each step runs only if the one before it succeeded, so the single error string holds the message
// of the first failure and nothing is written after a failed read.
int PickDefinitions(const std::string& daiPath, const std::string& pickPath, const std::string& outPath)
{
    std::vector<PickedName> names;
    std::vector<SourceItem> items;
    std::string error;
    if (!ReadPickList(pickPath, names, error) || !ReadDaiFile(daiPath, items, error) ||
        !WritePickedDefinitions(std::move(items), names, outPath, error)) {
        std::fprintf(stderr, "pslb_builder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Options come in pairs after the program name, so a complete command line has an odd argc; an
    // even one means an option without its value.
    if (argc % 2 == 0) return Usage();
    std::map<std::string, std::string> options;
    AssemblyInput input;
    for (int i = 1; i + 1 < argc; i += 2) {
        // Only --extras may repeat, and its files keep the order given. For other options the last
        // value wins.
        if (std::string(argv[i]) == "--extras") input.extrasPaths.emplace_back(argv[i + 1]);
        else options[argv[i]] = argv[i + 1];
    }
    if (options.contains("--pick")) {
        // Exactly three distinct options are allowed here, so anything beyond --dai, --pick and
        // --json is refused.
        if (!options.contains("--dai") || !options.contains("--json") || options.size() != 3 ||
            !input.extrasPaths.empty()) {
            return Usage();
        }
        return PickDefinitions(options["--dai"], options["--pick"], options["--json"]);
    }
    // The counts are 0 or 1 each, so a sum of 1 means exactly one source: both together are
    // refused, as is neither.
    if (options.count("--xml") + options.count("--dai") != 1 || input.extrasPaths.empty() ||
        !options.contains("--colours") || !options.contains("--out")) {
        return Usage();
    }

    input.colourTablePath = options["--colours"];
    std::string error;
    const bool read = options.contains("--xml") ? ReadChartSymbolsXml(options["--xml"], input.items, error)
                                                : ReadDaiFile(options["--dai"], input.items, error);
    PresentationLibrary library;
    // The output is written only after reading and assembly have succeeded.
    if (!read || !AssembleLibrary(input, library, error) || !WriteAtomically(library, options["--out"], error)) {
        std::fprintf(stderr, "pslb_builder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
