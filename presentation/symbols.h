// The three item sections of the presentation library: point symbols (`Symbols`), complex line
// styles (`Linestyles`) and area patterns (`Patterns`). Each keeps its elements in container
// order (a position is the index that instructions store) and finds them by name. A container
// owns its elements.
//
// Section form inside a container: int32 element count K (0 or less: empty), then K times an
// int32 record size Z (above 0) and Z bytes holding one element record. JSON form: an array of
// element objects in container order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "presentation/symbol.h"

namespace Tavrik {

class IReader;

class Symbols {
public:
    Symbols() = default;
    virtual ~Symbols() = default;
    Symbols(const Symbols&) = delete;
    Symbols& operator=(const Symbols&) = delete;

    // Reads one section from the reader's position. Any failure (short read, record size of 0 or
    // less, an element that does not parse within its record, a name already in the section)
    // leaves the container empty and gives false.
    bool ReadBinary(IReader* reader);
    // Writes the section to a stdio stream; false on a short write.
    bool WriteBinary(std::FILE* stream) const;
    // Appends the section to a byte vector.
    void WriteBinary(std::vector<std::uint8_t>& bytes) const;
    // Reads the JSON array form; any failure leaves the container empty and gives false.
    bool ReadJson(const nlohmann::json& value);
    // Appends one object per element to `value` (a null value becomes an array).
    void WriteJson(nlohmann::json& value) const;

    // Position of the element named `name`, -1 when absent.
    std::int32_t IndexOf(std::string_view name) const;
    // The element named `name`, null when absent.
    const Symbol* Find(std::string_view name) const;
    // The element at `index`, null outside 0..Count()-1.
    const Symbol* At(std::int32_t index) const noexcept;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(elements_.size()); }

    // Appends an element of this container's kind; false (the element is dropped) when it is
    // null, of another kind, or its name is already present.
    bool Append(std::unique_ptr<Symbol> element);
    void Clear() noexcept;

protected:
    // A new, empty element of the kind this container holds.
    virtual std::unique_ptr<Symbol> MakeElement() const;
    virtual bool IsOwnKind(const Symbol& element) const;

private:
    std::vector<std::unique_ptr<Symbol>> elements_;
    std::map<std::string, std::int32_t, std::less<>> index_;
};

class Linestyles final : public Symbols {
public:
    const Linestyle* LinestyleAt(std::int32_t index) const noexcept
    {
        return static_cast<const Linestyle*>(At(index));
    }

protected:
    std::unique_ptr<Symbol> MakeElement() const override;
    bool IsOwnKind(const Symbol& element) const override;
};

class Patterns final : public Symbols {
public:
    const Pattern* PatternAt(std::int32_t index) const noexcept { return static_cast<const Pattern*>(At(index)); }

protected:
    std::unique_ptr<Symbol> MakeElement() const override;
    bool IsOwnKind(const Symbol& element) const override;
};

}  // namespace Tavrik
