// The vertex blob of the overlay stores.
#include "overlays/vertex_blob.h"

#include "core/byte_buffer.h"

std::vector<std::uint8_t> VerticesToBlob(const std::vector<Tavrik::IntPoint>& vertices)
{
    std::vector<std::uint8_t> blob;
    blob.reserve(vertices.size() * kVertexBlobEntryBytes);
    for (const Tavrik::IntPoint& p : vertices) {
        // x goes before y: VerticesFromBlob reads them back at offsets 0 and 4 of each entry.
        Tavrik::WriteInt32(p.x, blob);
        Tavrik::WriteInt32(p.y, blob);
    }
    return blob;
}

std::vector<Tavrik::IntPoint> VerticesFromBlob(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<Tavrik::IntPoint> vertices;
    // A null pointer gives no vertices whatever size says.
    if (bytes == nullptr) return vertices;
    vertices.reserve(size / kVertexBlobEntryBytes);
    // With size 20 the entries at 0 and 8 are read; 16 + 8 exceeds 20, so the last 4 bytes are
    // left.
    for (std::size_t at = 0; at + kVertexBlobEntryBytes <= size; at += kVertexBlobEntryBytes)
        vertices.push_back({Tavrik::LoadLE<std::int32_t>(bytes + at), Tavrik::LoadLE<std::int32_t>(bytes + at + 4)});
    return vertices;
}
