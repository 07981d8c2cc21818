// The item sections of the presentation library: point symbols, line styles and patterns.
#include "presentation/symbols.h"

#include <nlohmann/json.hpp>

#include "core/reader.h"
#include "presentation/record_reader.h"
#include "presentation/section_io.h"

namespace Tavrik {

bool Symbols::ReadBinary(IReader* reader)
{
    // Emptying comes before the null check, so a null reader also leaves the section empty.
    Clear();
    if (reader == nullptr) return false;
    std::int32_t count = 0;
    if (!ReadInt32(reader, count)) return false;
    std::vector<std::uint8_t> record;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t size = 0;
        // The size is checked before the block is read, so a zero or negative size never reaches
        // ReadBlock.
        if (!ReadInt32(reader, size) || size <= 0 || !ReadBlock(reader, size, record)) {
            Clear();
            return false;
        }
        std::unique_ptr<Symbol> element = MakeElement();
        // Each record is parsed from its own buffer, so a damaged element cannot read into the
        // next one. The final position is not compared with the record size: bytes left over after
        // the parsed fields are ignored.
        std::size_t position = 0;
        // Append runs only after a successful parse, because it indexes the element by the name
        // just read. A repeated name therefore fails the whole section.
        if (!element->ReadBinary(record.data(), record.size(), position) || !Append(std::move(element))) {
            Clear();
            return false;
        }
    }
    return true;
}

void Symbols::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    AppendLE(bytes, Count());
    std::vector<std::uint8_t> record;
    // Each element is written to a scratch buffer first, since its size precedes it and is known
    // only afterwards. A point symbol named "AB" without strokes takes 10 bytes (2 + 2 name, 4
    // pivot, 2 count), so a section holding just that one is 4 + 4 + 10 = 18 bytes.
    for (const auto& element : elements_) {
        record.clear();
        element->WriteBinary(record);
        AppendLE(bytes, static_cast<std::int32_t>(record.size()));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
}

bool Symbols::WriteBinary(std::FILE* stream) const
{
    std::vector<std::uint8_t> bytes;
    WriteBinary(bytes);
    return WriteBytes(stream, bytes);
}

bool Symbols::ReadJson(const nlohmann::json& value)
{
    Clear();
    if (!value.is_array()) return false;
    for (const nlohmann::json& object : value) {
        std::unique_ptr<Symbol> element = MakeElement();
        if (!element->ReadJson(object) || !Append(std::move(element))) {
            Clear();
            return false;
        }
    }
    return true;
}

void Symbols::WriteJson(nlohmann::json& value) const
{
    if (value.is_null()) value = nlohmann::json::array();
    // A value that is neither null nor an array is left as it was.
    if (!value.is_array()) return;
    for (const auto& element : elements_) {
        nlohmann::json object;
        element->WriteJson(object);
        value.push_back(std::move(object));
    }
}

std::int32_t Symbols::IndexOf(std::string_view name) const
{
    // The map's transparent comparator (std::less<>) lets the string_view be looked up without
    // building a std::string.
    const auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

const Symbol* Symbols::Find(std::string_view name) const
{
    // An absent name gives -1, which At turns into null.
    return At(IndexOf(name));
}

const Symbol* Symbols::At(std::int32_t index) const noexcept
{
    if (index < 0 || index >= Count()) return nullptr;
    return elements_[static_cast<std::size_t>(index)].get();
}

bool Symbols::Append(std::unique_ptr<Symbol> element)
{
    // The kind check is what makes the static_cast in LinestyleAt and PatternAt valid.
    if (!element || !IsOwnKind(*element) || index_.contains(element->Name())) return false;
    // Indexing must precede the push: Count() is still the position the element is about to take,
    // and the name is read before the pointer is moved away.
    index_.emplace(element->Name(), Count());
    elements_.push_back(std::move(element));
    return true;
}

void Symbols::Clear() noexcept
{
    elements_.clear();
    index_.clear();
}

std::unique_ptr<Symbol> Symbols::MakeElement() const
{
    return std::make_unique<Symbol>();
}

bool Symbols::IsOwnKind(const Symbol& element) const
{
    // Line styles and patterns also derive from Symbol, so a cast to Symbol would accept them;
    // point symbols are recognised by being neither.
    return dynamic_cast<const Linestyle*>(&element) == nullptr && dynamic_cast<const Pattern*>(&element) == nullptr;
}

std::unique_ptr<Symbol> Linestyles::MakeElement() const
{
    return std::make_unique<Linestyle>();
}

bool Linestyles::IsOwnKind(const Symbol& element) const
{
    return dynamic_cast<const Linestyle*>(&element) != nullptr;
}

std::unique_ptr<Symbol> Patterns::MakeElement() const
{
    // The concrete type matters for parsing: only Pattern's overrides read and write the fill
    // fields after the strokes.
    return std::make_unique<Pattern>();
}

bool Patterns::IsOwnKind(const Symbol& element) const
{
    return dynamic_cast<const Pattern*>(&element) != nullptr;
}

}  // namespace Tavrik
