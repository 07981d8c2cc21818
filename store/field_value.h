// One attribute value waiting in a layer's row buffer: a type code and its payload. Numbers and
// the flag are held directly; texts and blobs own a copy of their bytes. The conversions give
// the value in the form the target column's declared type needs.
#pragma once

#include "store/field_set.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Tavrik {

class FieldValue {
public:
    FieldValue() noexcept = default;

    std::uint8_t Type() const noexcept { return type_; }

    void SetInt(std::int32_t value) noexcept;
    void SetInt64(std::int64_t value) noexcept;
    void SetDouble(double value) noexcept;
    void SetText(std::string_view text);
    void SetBlob(std::span<const std::uint8_t> bytes);
    void SetBool(bool value) noexcept;
    // Frees the payload; the type becomes none.
    void Clear() noexcept;

    std::int32_t AsInt() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    std::string AsText() const;
    // The value's bytes as they lie in memory (what a blob column receives): 4 bytes for an
    // int32, 8 for an int64 or a double, 1 for a flag, the bytes of a text or blob.
    std::span<const std::uint8_t> RawBytes() const noexcept;

private:
    std::uint8_t type_ = kFieldNone;
    union {
        std::int32_t int32;
        std::int64_t int64;
        double real;
        bool flag;
    } number_{};
    std::string bytes_;  // text and blob payloads
};

}  // namespace Tavrik
