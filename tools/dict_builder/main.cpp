// Builds the program's S-57 dictionary (tavrik.dict) from GDAL's copy of the S-57 object
// catalogue, the builder's table of further classes and attributes, and its table of Chinese
// names, which must name every class and attribute exactly once.
//
//   dict_builder --classes s57objectclasses.csv --attributes s57attributes.csv
//                --extra extra_definitions.tsv --names zh_cn_names.tsv --out tavrik.dict
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "tools/dict_builder/dictionary_file.h"
#include "tools/dict_builder/gdal_catalogue.h"
#include "tools/dict_builder/tsv_tables.h"

namespace Tavrik::DictBuilder {
namespace {

// The S-57 object catalogue (classes 1 to 504, attributes 1 to 402) and, of the inland register
// that GDAL's files also carry, the classes and attributes the program's charts use.
constexpr CodeRange kClassRanges[] = {{1, 504}, {17053, 17055}};
constexpr CodeRange kAttributeRanges[] = {{1, 402}, {17055, 17076}};

struct Options {
    std::string classes;
    std::string attributes;
    std::string extra;
    std::string names;
    std::string out;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    const std::map<std::string, std::string*> flags = {{"--classes", &options.classes},
                                                       {"--attributes", &options.attributes},
                                                       {"--extra", &options.extra},
                                                       {"--names", &options.names},
                                                       {"--out", &options.out}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto flag = flags.find(argv[i]);
        if (flag == flags.end()) throw std::runtime_error(std::string("unknown option ") + argv[i]);
        *flag->second = argv[i + 1];
    }
    for (const auto& [flag, value] : flags) {
        if (value->empty()) throw std::runtime_error("missing option " + flag);
    }
    return options;
}

// Orders the entries by code and refuses repeated codes or acronyms, which the loader refuses too.
void SortAndCheck(std::vector<DictionaryEntry>& entries, const char* table)
{
    std::sort(entries.begin(), entries.end(),
              [](const DictionaryEntry& a, const DictionaryEntry& b) { return a.code < b.code; });
    std::set<std::int32_t> codes;
    std::set<std::string> acronyms;
    for (const DictionaryEntry& entry : entries) {
        if (!codes.insert(entry.code).second || !acronyms.insert(entry.acronym).second)
            throw std::runtime_error(std::string(table) + " repeated: " + std::to_string(entry.code) + " " +
                                     entry.acronym);
    }
}

// Gives every entry its Chinese name and takes it out of `names`.
void AttachNames(std::vector<DictionaryEntry>& entries, char letter, LocalNameTable& names)
{
    for (DictionaryEntry& entry : entries) {
        const auto found = names.find({letter, entry.code});
        const std::string what = std::string(1, letter) + " " + std::to_string(entry.code) + " " + entry.acronym;
        if (found == names.end()) throw std::runtime_error("no Chinese name for " + what);
        if (found->second.acronym != entry.acronym)
            throw std::runtime_error("Chinese name table has acronym " + found->second.acronym + " for " + what);
        entry.localName = found->second.name;
        names.erase(found);
    }
}

// Writes beside the target and renames, so a failed build never leaves a half-written file.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    std::filesystem::rename(temporary, path);
}

void Run(const Options& options)
{
    DictionaryEntries entries;
    ReadGdalClasses(options.classes, kClassRanges, entries.classes);
    ReadGdalAttributes(options.attributes, kAttributeRanges, entries.attributes);
    ReadExtraDefinitions(options.extra, entries);
    SortAndCheck(entries.classes, "class");
    SortAndCheck(entries.attributes, "attribute");

    LocalNameTable names = ReadLocalNames(options.names);
    AttachNames(entries.classes, 'C', names);
    AttachNames(entries.attributes, 'A', names);
    if (!names.empty()) {
        const auto& [key, name] = *names.begin();
        throw std::runtime_error("Chinese name for a code the dictionary lacks: " + std::string(1, key.first) + " " +
                                 std::to_string(key.second) + " " + name.acronym);
    }
    WriteFile(options.out, EncodeDictionary(kDictionaryVersion, entries));
}

}  // namespace
}  // namespace Tavrik::DictBuilder

int main(int argc, char** argv)
{
    try {
        Tavrik::DictBuilder::Run(Tavrik::DictBuilder::ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dict_builder: %s\n", error.what());
        return 1;
    }
    return 0;
}
