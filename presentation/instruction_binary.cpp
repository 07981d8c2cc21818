// The stored bodies of the instruction kinds and the stored form of whole lists.
//
// Every read is bounded by the end of the list's N bytes: a stored list has no length per
// instruction, so a damaged body can only be recognised by running into that end.
#include <cstring>
#include <string>

#include "core/byte_buffer.h"
#include "presentation/inst_list.h"
#include "presentation/instruction.h"
#include "presentation/library_refs.h"
#include "presentation/record_reader.h"

namespace Tavrik {
namespace {

// Size of the length word in front of a stored list.
constexpr std::size_t kLengthWordBytes = 4;

// Reads the fields of one stored body; names of colours and library items become indices.
class BodyReader : public RecordReader {
public:
    using RecordReader::RecordReader;

    bool Color(const PresentationLibrary* library, std::int16_t& index) {
        return ReadColorName(data_, size_, position_, library, index);
    }

    bool Item(const PresentationLibrary* library, LibraryTable table, std::int16_t& index) {
        std::string name;
        if (!String(name)) {
            return false;
        }
        index = ItemIndexOf(library, table, name);
        return true;
    }
};

// A str holds at most kMaxString16Bytes; a longer string is stored cut to that length so that
// the list stays readable (texts, names and acronyms never come near it).
void AppendString(std::vector<std::uint8_t>& bytes, const std::string& text) {
    if (text.size() > kMaxString16Bytes) {
        AppendString16(text.substr(0, kMaxString16Bytes), bytes);
    } else {
        AppendString16(text, bytes);
    }
}

void AppendName(std::vector<std::uint8_t>& bytes, const std::string* name) {
    AppendString(bytes, name != nullptr ? *name : std::string());
}

void AppendItem(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library, LibraryTable table,
                std::int16_t index) {
    AppendName(bytes, ItemNameAt(library, table, index));
}

}  // namespace

bool ReadColorName(const std::uint8_t* data, std::size_t size, std::size_t& position,
                   const PresentationLibrary* library, std::int16_t& index) {
    std::string name;
    if (position > size || !ReadString16(data, position, size, name)) {
        return false;
    }
    index = ColorIndexOf(library, name);
    return true;
}

void WriteColorName(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library, std::int16_t index) {
    AppendName(bytes, ColorNameAt(library, index));
}

// --- TX and TE ---------------------------------------------------------------------------------

bool InstTX::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    BodyReader in(data, size, position);
    if (!in.String(text) || !in.Number(bodySize)) {
        return false;
    }
    for (std::uint8_t* field : {&hAlign, &vAlign, &spacing, &fontStyle, &wrap}) {
        if (!in.Number(*field)) {
            return false;
        }
    }
    if (!in.Number(xOffset) || !in.Number(yOffset) || !in.Number(hasHalo)) {
        return false;
    }
    haloColor = 0;
    if (hasHalo != 0 && !in.Color(library, haloColor)) {
        return false;
    }
    return in.Color(library, color) && in.Number(group);
}

void InstTX::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    AppendString(bytes, text);
    AppendLE(bytes, bodySize);
    for (std::uint8_t byte : {hAlign, vAlign, spacing, fontStyle, wrap, static_cast<std::uint8_t>(xOffset),
                              static_cast<std::uint8_t>(yOffset), hasHalo}) {
        bytes.push_back(byte);
    }
    if (hasHalo != 0) {
        WriteColorName(bytes, library, haloColor);
    }
    WriteColorName(bytes, library, color);
    AppendLE(bytes, group);
}

bool InstTE::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    if (!InstTX::ReadBinary(data, size, position, library)) {
        return false;
    }
    attributes.clear();
    BodyReader in(data, size, position);
    std::uint16_t count = 0;
    if (!in.Number(count)) {
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        std::string attribute;
        if (!in.String(attribute)) {
            return false;
        }
        attributes.push_back(std::move(attribute));
    }
    return true;
}

void InstTE::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    InstTX::WriteBinary(bytes, library);
    // The count field is 16 bits wide; acronym lists of S-52 texts hold a handful of entries.
    const std::size_t count = attributes.size() > UINT16_MAX ? UINT16_MAX : attributes.size();
    AppendLE(bytes, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        AppendString(bytes, attributes[i]);
    }
}

// --- point symbols -----------------------------------------------------------------------------

bool InstSY::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    return BodyReader(data, size, position).Item(library, LibraryTable::kSymbols, symbol);
}

void InstSY::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    AppendItem(bytes, library, LibraryTable::kSymbols, symbol);
}

bool InstSYA::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                         const PresentationLibrary* library) {
    return InstSY::ReadBinary(data, size, position, library) && BodyReader(data, size, position).String(attribute);
}

void InstSYA::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    InstSY::WriteBinary(bytes, library);
    AppendString(bytes, attribute);
}

bool InstSYD::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                         const PresentationLibrary* library) {
    return InstSY::ReadBinary(data, size, position, library) && BodyReader(data, size, position).Number(rotation);
}

void InstSYD::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    InstSY::WriteBinary(bytes, library);
    AppendLE(bytes, rotation);
}

// SYS, DIR and SEC are made while drawing and have no stored body: read back, they carry their
// initial fields.

bool InstSYS::ReadBinary(const std::uint8_t*, std::size_t, std::size_t&, const PresentationLibrary*) {
    symbols.clear();
    return true;
}

void InstSYS::WriteBinary(std::vector<std::uint8_t>&, const PresentationLibrary*) const {}

bool InstDIR::ReadBinary(const std::uint8_t*, std::size_t, std::size_t&, const PresentationLibrary*) {
    *this = InstDIR();
    return true;
}

void InstDIR::WriteBinary(std::vector<std::uint8_t>&, const PresentationLibrary*) const {}

bool InstSEC::ReadBinary(const std::uint8_t*, std::size_t, std::size_t&, const PresentationLibrary*) {
    *this = InstSEC();
    return true;
}

void InstSEC::WriteBinary(std::vector<std::uint8_t>&, const PresentationLibrary*) const {}

// --- lines and fills ---------------------------------------------------------------------------

bool InstLS::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    BodyReader in(data, size, position);
    return in.Number(dash) && in.Number(width) && in.Color(library, color);
}

void InstLS::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    bytes.push_back(dash);
    bytes.push_back(width);
    WriteColorName(bytes, library, color);
}

bool InstLC::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    return BodyReader(data, size, position).Item(library, LibraryTable::kLinestyles, linestyle);
}

void InstLC::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    AppendItem(bytes, library, LibraryTable::kLinestyles, linestyle);
}

bool InstAC::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    BodyReader in(data, size, position);
    return in.Color(library, color) && in.Number(alpha);
}

void InstAC::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    WriteColorName(bytes, library, color);
    bytes.push_back(alpha);
}

bool InstAP::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    return BodyReader(data, size, position).Item(library, LibraryTable::kPatterns, pattern);
}

void InstAP::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    AppendItem(bytes, library, LibraryTable::kPatterns, pattern);
}

bool InstSL::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary* library) {
    BodyReader in(data, size, position);
    return in.Color(library, color) && in.Number(width) && in.Number(cap) && in.Number(join);
}

void InstSL::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) const {
    WriteColorName(bytes, library, color);
    bytes.push_back(width);
    bytes.push_back(cap);
    bytes.push_back(join);
}

// --- procedure calls and depth points ----------------------------------------------------------

bool InstCS::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary*) {
    return BodyReader(data, size, position).Number(procedure);
}

void InstCS::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary*) const {
    bytes.push_back(procedure);
}

bool InstDP::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position,
                        const PresentationLibrary*) {
    return BodyReader(data, size, position).String(field);
}

void InstDP::WriteBinary(std::vector<std::uint8_t>& bytes, const PresentationLibrary*) const {
    AppendString(bytes, field);
}

// --- whole lists -------------------------------------------------------------------------------

void WriteInstList(const InstList& list, std::vector<std::uint8_t>& bytes, const PresentationLibrary* library) {
    std::vector<std::uint8_t> body;
    for (const auto& instruction : list) {
        body.push_back(instruction->type);
        instruction->WriteBinary(body, library);
    }
    AppendLE(bytes, static_cast<std::int32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
}

bool ReadInstList(InstList& list, const std::uint8_t* data, std::size_t size, const PresentationLibrary* library) {
    FreeInstList(list);
    if (data == nullptr) {
        return size == 0;
    }
    std::size_t position = 0;
    while (position < size) {
        std::unique_ptr<InstBS> instruction = CreateInstruction(data[position]);
        ++position;
        if (!instruction) {
            break;
        }
        if (!instruction->ReadBinary(data, size, position, library)) {
            FreeInstList(list);
            return false;
        }
        list.push_back(std::move(instruction));
    }
    return true;
}

bool ReadStoredInstList(InstList& list, const std::uint8_t* data, std::size_t size,
                        const PresentationLibrary* library) {
    std::int32_t length = 0;
    if (data == nullptr || size < kLengthWordBytes) {
        FreeInstList(list);
        return false;
    }
    std::memcpy(&length, data, sizeof length);
    if (length < 0 || static_cast<std::size_t>(length) > size - kLengthWordBytes) {
        FreeInstList(list);
        return false;
    }
    return ReadInstList(list, data + kLengthWordBytes, static_cast<std::size_t>(length), library);
}

}  // namespace Tavrik
