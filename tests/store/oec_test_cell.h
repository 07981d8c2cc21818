// A chart cell assembled record by record for the reader tests: the header and the descriptors
// are reserved at the front and filled by Finish, which also computes the descriptor CRC, so a
// test lays out exactly the sections it needs (and can damage any byte afterwards).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "store/oec_layout.h"

namespace Tavrik::test {

class OecTestCell {
public:
    explicit OecTestCell(std::int32_t layers)
        : descriptors(static_cast<std::size_t>(layers)),
          bytes(static_cast<std::size_t>(kOecHeaderSize + kOecDescriptorSize * layers), 0)
    {
    }

    // Appends a section and returns its offset.
    std::int32_t Append(const std::vector<std::uint8_t>& section)
    {
        const auto offset = static_cast<std::int32_t>(bytes.size());
        bytes.insert(bytes.end(), section.begin(), section.end());
        return offset;
    }

    // Appends a feature record: the length and an attribute record of the key, the attributes,
    // two reference lists and `tail` (a geometry extension).
    std::int32_t AppendFeature(std::uint64_t key, const std::vector<std::pair<std::int32_t, std::string>>& attributes,
                               const std::vector<std::uint8_t>& tail = {},
                               const std::vector<std::uint64_t>& slaves = {})
    {
        return Append(FeatureRecord(key, attributes, tail, slaves));
    }

    static std::vector<std::uint8_t> FeatureRecord(std::uint64_t key,
                                                   const std::vector<std::pair<std::int32_t, std::string>>& attributes,
                                                   const std::vector<std::uint8_t>& tail = {},
                                                   const std::vector<std::uint64_t>& slaves = {})
    {
        std::vector<std::uint8_t> body;
        AppendOecFeatureKey(key, body);
        AppendLE(body, static_cast<std::uint16_t>(attributes.size()));
        for (const auto& [code, value] : attributes) {
            AppendLE(body, code);
            AppendLE(body, static_cast<std::uint16_t>(value.size()));
            body.insert(body.end(), value.begin(), value.end());
        }
        AppendLE(body, static_cast<std::uint16_t>(slaves.size()));
        for (std::uint64_t slave : slaves) AppendOecFeatureKey(slave, body);
        AppendLE(body, std::uint16_t{0});
        body.insert(body.end(), tail.begin(), tail.end());
        std::vector<std::uint8_t> record;
        AppendLE(record, static_cast<std::int32_t>(body.size()));
        record.insert(record.end(), body.begin(), body.end());
        return record;
    }

    // Appends an edge's points and returns its reference.
    OecEdgeRef AppendEdge(const std::vector<IntPoint>& points)
    {
        std::vector<std::uint8_t> section;
        for (const IntPoint& p : points) {
            AppendLE(section, p.x);
            AppendLE(section, p.y);
        }
        return {Append(section), static_cast<std::int32_t>(section.size())};
    }

    // Fills the header (layer count, CRC) and the descriptors in front; the finished bytes.
    std::vector<std::uint8_t> Finish()
    {
        std::vector<std::uint8_t> front;
        std::vector<std::uint8_t> descriptorBytes;
        for (const OecDescriptor& descriptor : descriptors) AppendOecDescriptor(descriptor, descriptorBytes);
        header.layerCount = static_cast<std::int32_t>(descriptors.size());
        header.crc = OecCrc32(0, descriptorBytes.data(), descriptorBytes.size());
        AppendOecHeader(header, front);
        front.insert(front.end(), descriptorBytes.begin(), descriptorBytes.end());
        std::copy(front.begin(), front.end(), bytes.begin());
        return bytes;
    }

    static void Save(const std::vector<std::uint8_t>& cell, const std::string& path)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(cell.data()),
                                                    static_cast<std::streamsize>(cell.size()));
    }

    OecHeader header;
    std::vector<OecDescriptor> descriptors;
    std::vector<std::uint8_t> bytes;
};

}  // namespace Tavrik::test
