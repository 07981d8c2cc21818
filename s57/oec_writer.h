// The chart cell writer: lays out and writes what feature building left in the converter (one
// R*-tree per layer, the features, their geometry extensions, the rule table and the header
// values) as one .oec cell in the layout of store/oec_layout.h.
//
// Two passes over the same data: the layout pass gives every record its offset and builds the
// layer descriptors and the key block; the write pass writes the file front to back, through one
// reused buffer, in the order the layout met every record. The bytes
// depend only on the content: layers in key order, nodes, leaves and edges in tree order, never
// in the order of addresses or hash maps. The cell is written to a temporary file beside the
// target and renamed over it only when complete, so a failed write never replaces a good cell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "s57/rstar.h"
#include "store/oec_file.h"
#include "store/oec_layout.h"

namespace Tavrik {

class GeomExtRecord;
class S57Dictionary;
class S57Feature;

// What a leaf of a layer's tree names: its feature and, for a sounding, the sounding's index in
// the feature's set.
struct OecLeafRef {
    const S57Feature* feature = nullptr;
    std::int32_t sounding = -1;
};

// The content of one cell as the converter holds it. Nothing is owned; everything must live
// until the write returns.
struct OecCellContent {
    struct Layer {
        // Class, rule positions, SCAMIN, primitive and group; the rest is filled by the layout.
        OecDescriptor key;
        const RStar* tree = nullptr;
    };
    std::vector<Layer> layers;  // in key order (OecDescriptorLess), keys distinct
    // Resolves a leaf (node of kind 3) of any layer's tree.
    std::function<OecLeafRef(const RStar::Node& leaf)> leafFeature;
    // The geometry extension of a feature, or null.
    std::function<const GeomExtRecord*(const S57Feature& feature)> geomExt;
    std::vector<const S57Feature*> plainFeatures;  // features without geometry, in record order
    const std::vector<std::uint8_t>* ruleBlock = nullptr;  // the serialised rule table
    OECFile::HeaderInfo header;
    std::uint8_t sphere = 0;  // 1 sphere, 0 ellipsoid
    const S57Dictionary* dictionary = nullptr;  // for the date and information flags
};

// Writes the cell to `path` (UTF-8). True when the whole file was written and put in place.
// False, with any existing file at `path` untouched, when the content cannot be represented (an
// attribute value, attribute list or reference list longer than its 16-bit count, a file past
// the int32 offsets, a leaf the resolver does not know) or the file cannot be written.
bool WriteOecCell(const OecCellContent& content, const std::string& path);

}  // namespace Tavrik
