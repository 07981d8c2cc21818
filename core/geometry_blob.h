// Reading the feature geometry blob that ShapeRef::Serialize writes. The feature store keeps
// every feature's geometry in this form:
//   int32 N (stored points), int32 P (part count as given; 0 or 1 is one part),
//   P int32 part sizes when P >= 2, N points of int32 x then int32 y, one kind byte.
// Integers are little-endian. Area rings are stored closed and with at least three points.
#pragma once

#include <cstdint>
#include <span>

#include "core/shape_ref.h"

namespace Tavrik {

class GeometryI;

// Length of the blob header (N and P) and of the kind byte that ends it.
inline constexpr std::size_t kBlobHeaderSize = 8;
inline constexpr std::size_t kBlobKindSize = 1;

// Builds a view over the blob without copying. False, with `shape` untouched, when the blob's
// counts do not match its length, a count is negative, or its integers are not 4-byte aligned
// in memory (then DecodeGeometryBlob copies instead). The view refers to the blob's bytes.
bool ViewGeometryBlob(std::span<const std::uint8_t> blob, ShapeRef& shape) noexcept;

// Copies the blob's geometry into `buffer` and returns its kind in `kind`; any alignment.
// False when the blob's counts do not match its length or the buffer cannot grow.
bool DecodeGeometryBlob(std::span<const std::uint8_t> blob, GeometryI& buffer, std::uint8_t& kind);

}  // namespace Tavrik
