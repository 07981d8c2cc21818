// Feeds damaged chart cells to the cell reader. A small valid cell (tests/s57/oec_sample_cell.h)
// is written once; each input either patches bytes of it, with the descriptor CRC
// made right again or not, so that the reader gets past its open check and meets damaged counts
// and offsets deep inside, or is taken whole as a cell. The reader must fail or end its walks
// cleanly, never read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "presentation/oec_rule_table.h"
#include "presentation/presentation_rule.h"
#include "core/byte_buffer.h"
#include "store/oec_file.h"
#include "tests/s57/oec_sample_cell.h"

namespace {

using namespace Tavrik;

// Input bytes: a mode byte, then patches of a 16-bit position and a value.
constexpr std::uint8_t kModeWhole = 0x01;
constexpr std::uint8_t kModeFixCrc = 0x02;
constexpr std::size_t kPatchSize = 3;
constexpr double kHitTolerance = 50.0;

std::string TemporaryPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / ("oec_reader_fuzz_" + std::to_string(::getpid()) + name)).string();
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> BuildBaseCell()
{
    const std::string path = TemporaryPath("_base.oec");
    std::vector<std::uint8_t> bytes;
    if (TavrikTest::WriteSampleCell(path)) bytes = ReadAll(path);
    std::remove(path.c_str());
    return bytes;
}

// The file each input is written to, removed when the fuzzer ends.
struct InputFile {
    InputFile() : path(TemporaryPath(".oec")) {}
    ~InputFile() { std::remove(path.c_str()); }
    std::string path;
};

void FixCrc(std::vector<std::uint8_t>& cell)
{
    if (cell.size() < static_cast<std::size_t>(kOecHeaderSize)) return;
    const std::int64_t layers = LoadLE<std::int32_t>(cell.data() + 92);
    if (layers < 0 || kOecHeaderSize + layers * kOecDescriptorSize > static_cast<std::int64_t>(cell.size())) return;
    const std::uint32_t crc = OecCrc32(0, cell.data() + kOecHeaderSize, static_cast<std::size_t>(layers * kOecDescriptorSize));
    for (int i = 0; i < 4; ++i) cell[108 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

void Exercise(OECFile& cell)
{
    OECFile::Feature feature;
    OECFile::FeatureIterator walk;
    GeometryI geometry;
    for (const OecDescriptor& descriptor : cell.Descriptors()) {
        walk.StartAll(cell.Stream(), descriptor);
        while (walk.Next()) {
            const auto handle = OECFile::FeatureHandle::FromWalk(walk, descriptor);
            if (handle.ReadFeature(cell, feature)) {
                std::uint8_t flags[32];
                feature.GetAttrList(136, flags);
                feature.References(0);
                feature.References(1);
            }
            handle.ReadGeometry(cell, geometry);
        }
    }
    OECFile::HitList hits;
    cell.HitTestPoint(hits, {100, 100}, kHitTolerance);
    cell.HitTestRect(hits, {-100, -100, 500, 500});
    OECFile::AreaData area;
    OECFile::CoordBuffer coords;
    cell.ForEachCoverageArea(feature, area, coords, geometry, [](const GeometryI&) { return true; }, nullptr);
    OecKeyCounts counts;
    std::vector<OecKeyEntry> keys;
    cell.ReadKeyBlock(counts, keys);
    LoadRuleTable(cell, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> base = BuildBaseCell();
    static const InputFile input;
    const std::string& path = input.path;
    if (size == 0 || base.empty()) return 0;
    std::vector<std::uint8_t> cell;
    if ((data[0] & kModeWhole) != 0) {
        cell.assign(data + 1, data + size);
    } else {
        cell = base;
        for (std::size_t at = 1; at + kPatchSize <= size; at += kPatchSize) {
            const std::size_t position = (data[at] | (std::size_t{data[at + 1]} << 8)) % cell.size();
            cell[position] = data[at + 2];
        }
        if ((data[0] & kModeFixCrc) != 0) FixCrc(cell);
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(cell.data()), static_cast<std::streamsize>(cell.size()));
    }
    OECFile reader;
    if (reader.Open(path)) Exercise(reader);
    reader.Close();
    GetRuleSet().Clear();
    return 0;
}
