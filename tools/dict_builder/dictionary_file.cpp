// Writing of the dictionary stream.
#include "tools/dict_builder/dictionary_file.h"

#include <stdexcept>

#include "core/byte_buffer.h"

namespace Tavrik::DictBuilder {
namespace {

// Encodes dictionary entries into one in-memory byte stream: a header with the version and counts,
// then the class records, then the attribute records. Strings go through one checked helper, so
// text that cannot be stored ends the whole encoding with an exception and no partial stream is
// returned.
constexpr const char* kLocale = "zh_CN";
constexpr std::uint16_t kTranslationsPerRecord = 1;

void AppendString(const std::string& text, std::vector<std::uint8_t>& out)
{
    if (AppendString16(text, out) == 0) throw std::runtime_error("string too long for the dictionary: " + text);
}

// An attribute record has one byte more than a class record, the value type after the kind. The
// group follows from the code alone: 16999 gives 9, 17000 gives 8.
std::vector<std::uint8_t> EncodeRecord(const DictionaryEntry& entry, bool isAttribute)
{
    std::vector<std::uint8_t> record;
    WriteInt32(entry.code, record);
    record.push_back(entry.kind);
    if (isAttribute) record.push_back(entry.valueType);
    record.push_back(entry.code >= kFirstExtensionCode ? kExtensionGroup : kCatalogueGroup);
    AppendString(entry.acronym, record);
    AppendString(entry.name, record);
    // Low byte first, so a count of 1 is stored as 1, 0.
    record.push_back(static_cast<std::uint8_t>(kTranslationsPerRecord));
    record.push_back(static_cast<std::uint8_t>(kTranslationsPerRecord >> 8));
    AppendString(kLocale, record);
    AppendString(entry.localName, record);
    return record;
}

void AppendRecords(const std::vector<DictionaryEntry>& entries, bool isAttribute, std::vector<std::uint8_t>& out)
{
    for (const DictionaryEntry& entry : entries) {
        // Built in its own buffer because the length goes in front and is known only afterwards;
        // it does not count its own bytes.
        const std::vector<std::uint8_t> record = EncodeRecord(entry, isAttribute);
        WriteInt32(static_cast<std::int32_t>(record.size()), out);
        out.insert(out.end(), record.begin(), record.end());
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeDictionary(std::int32_t version, const DictionaryEntries& entries)
{
    std::vector<std::uint8_t> out = {'D', 'I', 'C', 0};
    WriteInt32(version, out);
    WriteInt32(static_cast<std::int32_t>(entries.classes.size()), out);
    WriteInt32(static_cast<std::int32_t>(entries.attributes.size()), out);
    // Nothing in a record tells a class from an attribute, so this order must match that of the
    // two counts above.
    AppendRecords(entries.classes, false, out);
    AppendRecords(entries.attributes, true, out);
    return out;
}

}  // namespace Tavrik::DictBuilder
