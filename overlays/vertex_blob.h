// The GEOM column of the overlay stores: the vertices as consecutive little-endian int32 x, y
// pairs in hundredths of a metre of the world frame (Mercator on the WGS-84 ellipsoid), 8 bytes
// per vertex, no count and no header.
#pragma once

#include "core/int_geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kVertexBlobEntryBytes = 8;

std::vector<std::uint8_t> VerticesToBlob(const std::vector<Tavrik::IntPoint>& vertices);

// Whole 8-byte pairs only: a trailing partial pair is ignored; no bytes give no vertices.
std::vector<Tavrik::IntPoint> VerticesFromBlob(const std::uint8_t* bytes, std::size_t size);
