// The chart cell writer; see oec_writer.h.
#include "s57/oec_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/reader.h"
#include "s57/pointer_table.h"
#include "s57/s57_feature.h"
#include "store/geom_ext.h"
#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

// Every offset of a cell is an int32: a cell that would pass it cannot be written.
constexpr std::int64_t kMaxCellBytes = std::numeric_limits<std::int32_t>::max();
// Counts and value lengths of an attribute record are uint16.
constexpr std::size_t kMaxRecordCount = 0xFFFF;
constexpr std::int32_t kLengthFieldSize = 4;
// An attribute record's counts are uint16; each attribute is its int32 code and uint16 length
// before its value.
constexpr std::int64_t kCountSize = 2;
constexpr std::int64_t kAttributeHeadSize = 4 + 2;
constexpr std::int32_t kClassCodeSize = 4;
constexpr std::uint8_t kAbsent = 255;
constexpr std::uint8_t kMaskedValue = 1;
constexpr std::uint8_t kReversedValue = 2;
constexpr std::uint8_t kInteriorValue = 2;
constexpr std::uint8_t kTruncatedValue = 3;
constexpr char kTemporarySuffix[] = ".tmp";

enum KeyGroup : std::size_t { kPointGroup = 0, kSoundingGroup = 1, kLineGroup = 2, kAreaGroup = 3 };

IntRect BoxOf(const RStar::Node& node) noexcept
{
    if (node.box.size() != 2) return {};
    return {node.box[0].min, node.box[1].min, node.box[0].max, node.box[1].max};
}

std::uint8_t ByteAt(const std::vector<std::uint8_t>& bytes, std::size_t i) noexcept
{
    return i < bytes.size() ? bytes[i] : kAbsent;
}

// Appends the points as int32 x and y, least significant byte first, sized in one step: the edge
// arrays are most of a cell's bytes.
void AppendPoints(const std::vector<IntPoint>& points, std::vector<std::uint8_t>& out)
{
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(kOecPointSize) * points.size());
    std::uint8_t* next = out.data() + at;
    for (const IntPoint& point : points) {
        for (const std::int32_t value : {point.x, point.y}) {
            const auto bits = static_cast<std::uint32_t>(value);
            for (int i = 0; i < 4; ++i) *next++ = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }
}

// The most bytes the write pass holds before handing them to the file: the buffer is reused, so
// a cell of any size touches this much fresh memory, and the file is written in few calls.
constexpr std::size_t kOutputChunkBytes = std::size_t{1} << 18;

// One layer with its nodes in file order.
struct LayerPlan {
    const OecCellContent::Layer* layer = nullptr;
    std::uint8_t entryKind = 0;
    std::int32_t entrySize = 0;
    std::vector<const RStar::Node*> inner;   // pre-order
    std::vector<const RStar::Node*> bottom;  // left to right
};

// Where the layout put a point, sounding, line or area feature, and what its entries and blocks
// repeat for it.
struct FeaturePlacement {
    std::int32_t offset = 0;
    std::int64_t recordSize = 0;
    std::uint8_t flags = 0;  // date and information
    std::uint8_t soundingFlags = 0;  // swept and low accuracy, for sounding features
};

class CellWriter {
public:
    explicit CellWriter(const OecCellContent& content) : content_(content), markCodes_(content.dictionary) {}

    bool LayoutCell();
    // Writes the cell front to back to the open file `fd`, in chunks; false when a write fails or
    // the bytes do not end where the layout ended.
    bool Write(int fd);

private:
    // A leaf's feature, checked against the kind the layer's entries need.
    bool Resolve(const LayerPlan& plan, const RStar::Node& leaf, OecLeafRef& ref) const;
    bool Advance(std::int64_t bytes) noexcept;
    // Visits every leaf of every layer in file order (layers in key order, bottom nodes left to
    // right, leaves in child order), or only those of line and area layers; stops with false
    // when a leaf does not resolve or `visit` returns false.
    template <typename Visit>
    bool ForEachLeaf(bool linesAndAreasOnly, Visit&& visit) const;
    // Visits the edges of every line and area leaf in file order, each edge once.
    template <typename Visit>
    bool ForEachEdge(Visit&& visit) const;
    bool WriteAttributeRecord(const S57Feature& feature, std::vector<std::uint8_t>& out) const;
    bool AttributeRecordSize(const S57Feature& feature, std::int64_t& size);
    std::uint8_t FeatureFlags(const S57Feature& feature) const;
    std::uint8_t SoundingFlags(const S57FeatureS& feature) const;
    void WriteGeometry(const S57FeatureL& feature, bool area, std::uint8_t featureFlags,
                       std::vector<std::uint8_t>& out) const;
    static std::int64_t GeometryBlockSize(const S57FeatureL& feature, bool area) noexcept;

    void Put(const std::vector<std::uint8_t>& bytes);
    bool PutRecord(const S57Feature& feature, std::int64_t laidOutSize);
    // Hands the buffered bytes to the file and starts their write-back, so that the closing fsync
    // finds most of the cell on its way to the disk.
    bool Flush();
    void WriteNodeRecord(const LayerPlan& plan, const RStar::Node& node, std::vector<std::uint8_t>& out) const;
    bool WriteEntries(const LayerPlan& plan, const RStar::Node& node, std::vector<std::uint8_t>& out) const;
    OecHeader WriteHeader() const;

    const OecCellContent& content_;
    const FeatureMarkCodes markCodes_;  // looked up once: every feature is asked
    std::vector<LayerPlan> plans_;
    std::vector<OecDescriptor> descriptors_;
    PointerTable<RStar::Node, std::int32_t> nodeOffsets_;
    // Point and sounding feature records; line and area geometry blocks.
    PointerTable<S57Feature, FeaturePlacement> placements_;
    PointerTable<EdgeGeom, std::int32_t> edgeOffsets_;
    // The order in which the layout met them, which the write pass repeats: features with the
    // entry kind of their layer, edges, and the record sizes of the plain features.
    std::vector<std::pair<const S57Feature*, std::uint8_t>> featureOrder_;
    std::vector<const EdgeGeom*> edgeOrder_;
    std::vector<std::int64_t> plainRecordSizes_;
    std::array<std::vector<OecKeyEntry>, kOecKeyGroups> keyGroups_;
    std::int64_t next_ = 0;
    std::int32_t plainOffset_ = 0;
    std::int32_t ruleOffset_ = 0;
    std::int32_t keyOffset_ = 0;
    std::vector<std::uint8_t> scratch_;
    // Bytes not yet handed to the file; `flushed_` counts those that were.
    std::vector<std::uint8_t> output_;
    int fd_ = -1;
    std::int64_t flushed_ = 0;
    bool failed_ = false;
};

bool CellWriter::Advance(std::int64_t bytes) noexcept
{
    if (bytes < 0 || bytes > kMaxCellBytes - next_) return false;
    next_ += bytes;
    return true;
}

bool CellWriter::Resolve(const LayerPlan& plan, const RStar::Node& leaf, OecLeafRef& ref) const
{
    if (leaf.kind != RStar::kLeaf || !content_.leafFeature) return false;
    ref = content_.leafFeature(leaf);
    const S57Feature* feature = ref.feature;
    if (feature == nullptr) return false;
    switch (plan.entryKind) {
    case kOecKindPoints:
        return feature->kind == kFeaturePoint && static_cast<const S57FeatureP*>(feature)->point != nullptr;
    case kOecKindSoundings: {
        if (feature->kind != kFeatureSounding) return false;
        const SoundingGeom* set = static_cast<const S57FeatureS*>(feature)->soundings;
        return set != nullptr && ref.sounding >= 0 && ref.sounding < set->Count();
    }
    case kOecKindLines:
        return feature->kind == kFeatureLine;
    default:
        return feature->kind == kFeatureArea;
    }
}

template <typename Visit>
bool CellWriter::ForEachLeaf(bool linesAndAreasOnly, Visit&& visit) const
{
    for (const LayerPlan& plan : plans_) {
        if (linesAndAreasOnly && plan.entryKind != kOecKindLines && plan.entryKind != kOecKindAreas) continue;
        for (const RStar::Node* node : plan.bottom) {
            for (const auto& leaf : node->children) {
                OecLeafRef ref;
                if (!Resolve(plan, *leaf, ref) || !visit(plan, ref)) return false;
            }
        }
    }
    return true;
}

template <typename Visit>
bool CellWriter::ForEachEdge(Visit&& visit) const
{
    PointerTable<EdgeGeom, bool> met;
    return ForEachLeaf(true, [&](const LayerPlan&, const OecLeafRef& ref) {
        for (const EdgeGeom* edge : static_cast<const S57FeatureL*>(ref.feature)->edges) {
            if (edge == nullptr) return false;
            if (met.TryEmplace(edge).second && !visit(*edge)) return false;
        }
        return true;
    });
}

bool CellWriter::WriteAttributeRecord(const S57Feature& feature, std::vector<std::uint8_t>& out) const
{
    out.clear();
    OECFile::WriteFeatureKey(feature.lnam, out);
    if (feature.attributes.size() > kMaxRecordCount) return false;
    AppendLE(out, static_cast<std::uint16_t>(feature.attributes.size()));
    for (const S57Attribute& attribute : feature.attributes) {
        if (attribute.ATVL.size() > kMaxRecordCount) return false;
        AppendLE(out, attribute.ATTL);
        AppendLE(out, static_cast<std::uint16_t>(attribute.ATVL.size()));
        out.insert(out.end(), attribute.ATVL.begin(), attribute.ATVL.end());
    }
    for (const std::vector<std::uint64_t>* list : {&feature.slaveRefs, &feature.peerRefs}) {
        if (list->size() > kMaxRecordCount) return false;
        AppendLE(out, static_cast<std::uint16_t>(list->size()));
        for (std::uint64_t key : *list) OECFile::WriteFeatureKey(key, out);
    }
    if (content_.geomExt) {
        if (const GeomExtRecord* extension = content_.geomExt(feature)) extension->AppendTo(out);
    }
    return true;
}

// What WriteAttributeRecord would write, counted without writing it; the write pass checks every
// record it writes against this size.
bool CellWriter::AttributeRecordSize(const S57Feature& feature, std::int64_t& size)
{
    if (feature.attributes.size() > kMaxRecordCount || feature.slaveRefs.size() > kMaxRecordCount ||
        feature.peerRefs.size() > kMaxRecordCount)
        return false;
    std::int64_t bytes = kOecFeatureKeySize + kCountSize;
    for (const S57Attribute& attribute : feature.attributes) {
        if (attribute.ATVL.size() > kMaxRecordCount) return false;
        bytes += kAttributeHeadSize + static_cast<std::int64_t>(attribute.ATVL.size());
    }
    for (const std::vector<std::uint64_t>* list : {&feature.slaveRefs, &feature.peerRefs})
        bytes += kCountSize + kOecFeatureKeySize * static_cast<std::int64_t>(list->size());
    if (content_.geomExt) {
        if (const GeomExtRecord* extension = content_.geomExt(feature)) bytes += extension->EncodedSize();
    }
    size = bytes;
    return true;
}

std::uint8_t CellWriter::FeatureFlags(const S57Feature& feature) const
{
    std::uint8_t flags = 0;
    if (feature.HasDate(markCodes_)) flags |= kOecFlagDate;
    if (feature.HasInformation(markCodes_)) flags |= kOecFlagInformation;
    return flags;
}

std::uint8_t CellWriter::SoundingFlags(const S57FeatureS& feature) const
{
    std::uint8_t swept = 0;
    std::uint8_t lowAccuracy = 0;
    feature.GetSoundingFlags(content_.dictionary, swept, lowAccuracy);
    std::uint8_t flags = 0;
    if (swept != 0) flags |= kOecFlagSwept;
    if (lowAccuracy != 0) flags |= kOecFlagLowAccuracy;
    return flags;
}

std::int64_t CellWriter::GeometryBlockSize(const S57FeatureL& feature, bool area) noexcept
{
    const std::int32_t edges = feature.EdgeCount();
    if (!area) return OecLineBlockSize(edges);
    const auto rings = static_cast<std::int32_t>(static_cast<const S57FeatureA&>(feature).ringEdgeCounts.size());
    return OecAreaBlockSize(edges, rings);
}

void CellWriter::WriteGeometry(const S57FeatureL& feature, bool area, std::uint8_t featureFlags,
                               std::vector<std::uint8_t>& out) const
{
    std::vector<std::uint8_t> flags;
    std::vector<OecEdgeRef> refs;
    const auto* areaFeature = area ? static_cast<const S57FeatureA*>(&feature) : nullptr;
    for (std::size_t i = 0; i < feature.edges.size(); ++i) {
        const EdgeGeom& edge = *feature.edges[i];
        std::uint8_t bits = edge.quapos & kOecQuaposMask;
        if (ByteAt(feature.mask, i) == kMaskedValue) bits |= kOecEdgeMasked;
        if (ByteAt(feature.ornt, i) == kReversedValue) bits |= kOecEdgeReversed;
        if (areaFeature != nullptr) {
            const std::uint8_t usag = ByteAt(areaFeature->usag, i);
            if (usag == kInteriorValue) bits |= kOecEdgeInterior;
            if (usag == kTruncatedValue) bits |= kOecEdgeTruncated;
        }
        flags.push_back(bits);
        refs.push_back({edgeOffsets_.at(&edge), kOecPointSize * edge.PointCount()});
    }
    out.clear();
    AppendOecGeometryBlock(featureFlags, flags, refs, area ? &areaFeature->ringEdgeCounts : nullptr, out);
}

bool CellWriter::LayoutCell()
{
    const auto layerCount = static_cast<std::int64_t>(content_.layers.size());
    next_ = kOecHeaderSize;
    if (!Advance(kOecDescriptorSize * layerCount)) return false;
    for (const OecCellContent::Layer& layer : content_.layers) {
        if (layer.tree == nullptr) return false;
        LayerPlan plan;
        plan.layer = &layer;
        plan.entryKind = OecEntryKind(layer.key.classCode, layer.key.prim);
        plan.entrySize = OecEntrySize(layer.key.classCode, layer.key.prim);
        layer.tree->Root().CollectInnerNodes(plan.inner);
        layer.tree->CollectBottomNodes(plan.bottom);
        plans_.push_back(std::move(plan));
    }
    // Node records, then entry arrays.
    for (const LayerPlan& plan : plans_) {
        for (const RStar::Node* node : plan.inner) {
            nodeOffsets_[node] = static_cast<std::int32_t>(next_);
            if (!Advance(OecNodeRecordSize(node->ChildCount()))) return false;
        }
    }
    for (const LayerPlan& plan : plans_) {
        for (const RStar::Node* node : plan.bottom) {
            nodeOffsets_[node] = static_cast<std::int32_t>(next_);
            if (!Advance(std::int64_t{node->ChildCount()} * plan.entrySize)) return false;
        }
    }
    // Descriptors.
    for (const LayerPlan& plan : plans_) {
        const RStar::Node& root = plan.layer->tree->Root();
        OecDescriptor descriptor = plan.layer->key;
        descriptor.box = BoxOf(root);
        descriptor.rootOffset = nodeOffsets_.at(&root);
        descriptor.rootKind = root.kind == RStar::kInner ? kOecKindNode : plan.entryKind;
        if (root.ChildCount() > kOecMaxNodeEntries) return false;
        descriptor.rootCount = static_cast<std::uint8_t>(root.ChildCount());
        descriptors_.push_back(descriptor);
    }
    // Feature records: a sounding feature once, at its first leaf (and any feature once).
    std::size_t leaves = 0;
    for (const LayerPlan& plan : plans_) {
        for (const RStar::Node* node : plan.bottom) leaves += static_cast<std::size_t>(node->ChildCount());
    }
    placements_.Reserve(leaves);
    featureOrder_.reserve(leaves);
    const bool featuresLaidOut = ForEachLeaf(false, [&](const LayerPlan& plan, const OecLeafRef& ref) {
        const S57Feature& feature = *ref.feature;
        const auto [placed, isNew] = placements_.TryEmplace(&feature);
        if (!isNew) return true;
        FeaturePlacement& placement = *placed;
        if (!AttributeRecordSize(feature, placement.recordSize)) return false;
        const auto offset = static_cast<std::int32_t>(next_);
        placement.offset = offset;
        placement.flags = FeatureFlags(feature);
        if (plan.entryKind == kOecKindSoundings) placement.soundingFlags = SoundingFlags(static_cast<const S57FeatureS&>(feature));
        featureOrder_.emplace_back(&feature, plan.entryKind);
        std::int64_t blockSize = 0;
        KeyGroup group = kPointGroup;
        if (plan.entryKind == kOecKindSoundings) {
            group = kSoundingGroup;
        } else if (plan.entryKind == kOecKindLines || plan.entryKind == kOecKindAreas) {
            const bool area = plan.entryKind == kOecKindAreas;
            blockSize = GeometryBlockSize(static_cast<const S57FeatureL&>(feature), area);
            group = area ? kAreaGroup : kLineGroup;
        }
        keyGroups_[group].push_back({feature.lnam, offset});
        return Advance(blockSize + kLengthFieldSize + placement.recordSize);
    });
    // Edge point arrays, each edge where it is met first.
    if (!featuresLaidOut || !ForEachEdge([&](const EdgeGeom& edge) {
            edgeOffsets_[&edge] = static_cast<std::int32_t>(next_);
            edgeOrder_.push_back(&edge);
            return Advance(std::int64_t{kOecPointSize} * edge.PointCount());
        })) {
        return false;
    }
    plainOffset_ = static_cast<std::int32_t>(next_);
    for (const S57Feature* feature : content_.plainFeatures) {
        std::int64_t recordSize = 0;
        if (feature == nullptr || !AttributeRecordSize(*feature, recordSize) ||
            !Advance(kClassCodeSize + kLengthFieldSize + recordSize)) {
            return false;
        }
        plainRecordSizes_.push_back(recordSize);
    }
    ruleOffset_ = static_cast<std::int32_t>(next_);
    const std::int64_t ruleSize = content_.ruleBlock != nullptr ? static_cast<std::int64_t>(content_.ruleBlock->size()) : 0;
    if (!Advance(ruleSize)) return false;
    keyOffset_ = static_cast<std::int32_t>(next_);
    std::int64_t keyEntries = 0;
    for (const auto& group : keyGroups_) keyEntries += static_cast<std::int64_t>(group.size());
    return Advance(kOecKeyBlockHeadSize + kOecKeyEntrySize * keyEntries);
}

OecHeader CellWriter::WriteHeader() const
{
    const OECFile::HeaderInfo& info = content_.header;
    OecHeader header;
    header.product = info.product;
    header.formatDate = kOecFormatDate;
    header.ruleTableOffset = ruleOffset_;
    header.ruleTableSize = content_.ruleBlock != nullptr ? static_cast<std::int32_t>(content_.ruleBlock->size()) : 0;
    header.name = OecTextField(info.name);
    header.edition = info.edition;
    header.update = info.update;
    header.updateDate = OecTextField(info.updateDate);
    header.issueDate = OecTextField(info.issueDate);
    header.verticalDatum = info.verticalDatum;
    header.soundingDatum = info.soundingDatum;
    header.scale = info.scale;
    header.somf = info.somf;
    std::copy(std::begin(info.extent), std::end(info.extent), header.extent.begin());
    header.layerCount = static_cast<std::int32_t>(descriptors_.size());
    header.plainCount = static_cast<std::int32_t>(content_.plainFeatures.size());
    header.plainOffset = plainOffset_;
    header.agency = info.agency;
    header.usage = info.usage;
    header.reserved = 0;
    header.keyBlockOffset = keyOffset_;
    header.projection = content_.sphere;
    return header;
}

bool CellWriter::Flush()
{
    std::size_t done = 0;
    while (!failed_ && done < output_.size()) {
        const ssize_t written = ::write(fd_, output_.data() + done, output_.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) failed_ = true;
        else done += static_cast<std::size_t>(written);
    }
    if (!failed_) {
        ::sync_file_range(fd_, flushed_, static_cast<off_t>(done), SYNC_FILE_RANGE_WRITE);
        flushed_ += static_cast<std::int64_t>(done);
    }
    output_.clear();
    return !failed_;
}

void CellWriter::Put(const std::vector<std::uint8_t>& bytes)
{
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    if (output_.size() >= kOutputChunkBytes) Flush();
}

bool CellWriter::PutRecord(const S57Feature& feature, std::int64_t laidOutSize)
{
    if (!WriteAttributeRecord(feature, scratch_)) return false;
    // The layout sized every record from the same bytes; a difference would misplace every offset
    // after it.
    if (static_cast<std::int64_t>(scratch_.size()) != laidOutSize) return false;
    AppendLE(output_, static_cast<std::int32_t>(scratch_.size()));
    Put(scratch_);
    return true;
}

void CellWriter::WriteNodeRecord(const LayerPlan& plan, const RStar::Node& node, std::vector<std::uint8_t>& out) const
{
    out.clear();
    const bool innerChildren = node.ChildCount() > 0 && node.Child(0)->kind == RStar::kInner;
    out.push_back(innerChildren ? kOecKindNode : plan.entryKind);
    for (const auto& child : node.children) {
        AppendOecNodeEntry({BoxOf(*child), nodeOffsets_.at(child.get()), static_cast<std::uint8_t>(child->ChildCount())}, out);
    }
}

bool CellWriter::WriteEntries(const LayerPlan& plan, const RStar::Node& node, std::vector<std::uint8_t>& out) const
{
    out.clear();
    std::vector<OecLeafRef> leaves;
    for (const auto& leaf : node.children) {
        OecLeafRef ref;
        if (!Resolve(plan, *leaf, ref)) return false;
        leaves.push_back(ref);
    }
    const auto sounding = [](const OecLeafRef& ref) -> const SoundingPoint& {
        return static_cast<const S57FeatureS*>(ref.feature)->soundings->soundings[static_cast<std::size_t>(ref.sounding)];
    };
    if (plan.entryKind == kOecKindSoundings) {
        std::stable_sort(leaves.begin(), leaves.end(),
                         [&](const OecLeafRef& a, const OecLeafRef& b) { return sounding(a).z < sounding(b).z; });
    }
    for (const OecLeafRef& ref : leaves) {
        const S57Feature& feature = *ref.feature;
        const FeaturePlacement& placement = placements_.at(&feature);
        const std::int32_t offset = placement.offset;
        if (plan.entryKind == kOecKindPoints) {
            const PointGeom& point = *static_cast<const S57FeatureP&>(feature).point;
            const auto flags = static_cast<std::uint8_t>((point.quapos & kOecQuaposMask) | placement.flags);
            AppendOecPointEntry({point.x, point.y, flags, offset}, out);
        } else if (plan.entryKind == kOecKindSoundings) {
            const auto& soundings = static_cast<const S57FeatureS&>(feature);
            const auto flags = static_cast<std::uint8_t>((soundings.soundings->quapos & kOecQuaposMask) |
                                                         placement.flags | placement.soundingFlags);
            const SoundingPoint& point = sounding(ref);
            AppendOecSoundingEntry({point.x, point.y, point.z, flags, offset}, out);
        } else {
            const auto& line = static_cast<const S57FeatureL&>(feature);
            const auto size = static_cast<std::int32_t>(GeometryBlockSize(line, plan.entryKind == kOecKindAreas));
            AppendOecExtentEntry({line.bounds, offset, size}, out);
        }
    }
    return true;
}

bool CellWriter::Write(int fd)
{
    fd_ = fd;
    output_.reserve(kOutputChunkBytes + kOutputChunkBytes / 4);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> descriptors;
    for (const OecDescriptor& descriptor : descriptors_) AppendOecDescriptor(descriptor, descriptors);
    OecHeader header = WriteHeader();
    header.crc = OecCrc32(0, descriptors.data(), descriptors.size());
    AppendOecHeader(header, bytes);
    Put(bytes);
    Put(descriptors);

    for (const LayerPlan& plan : plans_) {
        for (const RStar::Node* node : plan.inner) {
            WriteNodeRecord(plan, *node, bytes);
            Put(bytes);
        }
    }
    for (const LayerPlan& plan : plans_) {
        for (const RStar::Node* node : plan.bottom) {
            if (!WriteEntries(plan, *node, bytes)) return false;
            Put(bytes);
        }
    }
    for (const auto& [feature, entryKind] : featureOrder_) {
        const FeaturePlacement& placement = placements_.at(feature);
        if (entryKind == kOecKindLines || entryKind == kOecKindAreas) {
            const auto& line = static_cast<const S57FeatureL&>(*feature);
            const bool area = entryKind == kOecKindAreas;
            WriteGeometry(line, area, placement.flags, bytes);
            if (static_cast<std::int64_t>(bytes.size()) != GeometryBlockSize(line, area)) return false;
            Put(bytes);
        }
        if (!PutRecord(*feature, placement.recordSize)) return false;
    }
    for (const EdgeGeom* edge : edgeOrder_) {
        bytes.clear();
        AppendPoints(edge->points, bytes);
        Put(bytes);
    }
    if (!content_.plainFeatures.empty()) {
        bytes.clear();
        for (const S57Feature* feature : content_.plainFeatures) AppendLE(bytes, feature->objl);
        Put(bytes);
        for (std::size_t i = 0; i < content_.plainFeatures.size(); ++i) {
            if (!PutRecord(*content_.plainFeatures[i], plainRecordSizes_[i])) return false;
        }
    }
    if (content_.ruleBlock != nullptr) Put(*content_.ruleBlock);
    bytes.clear();
    OecKeyCounts counts{};
    for (std::size_t group = 0; group < kOecKeyGroups; ++group) counts[group] = static_cast<std::int32_t>(keyGroups_[group].size());
    AppendOecKeyBlockHead(counts, bytes);
    for (const auto& group : keyGroups_) {
        for (const OecKeyEntry& entry : group) AppendOecKeyEntry(entry, bytes);
    }
    Put(bytes);
    // Every offset was given by the layout: bytes that do not end where it ended misplace them.
    return Flush() && flushed_ == next_;
}

}  // namespace

bool WriteOecCell(const OecCellContent& content, const std::string& path)
{
    CellWriter writer(content);
    if (path.empty() || !writer.LayoutCell()) return false;
    const std::string temporary = path + kTemporarySuffix;
    FileReader file;
    if (!file.OpenWithMode(temporary, "wb")) return false;
    // The writer goes past the stream's buffer to the file itself; nothing is buffered there.
    bool ok = writer.Write(::fileno(file.Stream()));
    // The data must be on disk before the rename makes it the cell, or a crash could leave a
    // renamed but empty file in place of the old cell.
    ok = ok && std::fflush(file.Stream()) == 0 && ::fsync(::fileno(file.Stream())) == 0;
    file.Close();
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

}  // namespace Tavrik
