// Opening a chart cell and walking a layer's spatial index; see oec_file.h.
#include "store/oec_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Tavrik {
namespace {

// The smallest node record that holds an entry: every node a walk reads takes at least this
// many bytes of the file, which bounds the number of reads a walk may make.
constexpr std::int64_t kMinNodeRecord = OecNodeRecordSize(1);
// The smallest plain feature: class code, record length and an empty attribute record.
constexpr std::int64_t kMinPlainRecord = 4 + 4 + kOecMinAttributeRecord;

// True when `inner` lies inside `outer`, borders included: every box of an index lies inside
// the box of the node above it.
bool BoxInside(const IntRect& inner, const IntRect& outer) noexcept
{
    return outer.minX <= inner.minX && inner.maxX <= outer.maxX && outer.minY <= inner.minY && inner.maxY <= outer.maxY;
}

bool IsInverted(const IntRect& box) noexcept { return box.minX > box.maxX || box.minY > box.maxY; }

// The boxes of one node record or entry array, gathered as they are decoded. The writer gives
// every node the union of what it holds, so a box that is not that union, or an inverted box
// (which no point lies in: its feature would vanish from every view without a word), is damage.
class BoxUnion {
public:
    void Add(const IntRect& box) noexcept
    {
        inverted_ = inverted_ || IsInverted(box);
        if (empty_) union_ = box;
        union_ = {std::min(union_.minX, box.minX), std::min(union_.minY, box.minY), std::max(union_.maxX, box.maxX),
                  std::max(union_.maxY, box.maxY)};
        empty_ = false;
    }
    void Add(const IntPoint& point) noexcept { Add(IntRect{point.x, point.y, point.x, point.y}); }
    // True when the boxes added make exactly `box` (nothing added: any box).
    bool Makes(const IntRect& box) const noexcept { return empty_ || (!inverted_ && union_ == box); }

private:
    IntRect union_;
    bool empty_ = true;
    bool inverted_ = false;
};

// True when a layer's root (a node record or an entry array) has a kind, a primitive and an
// entry count that a writer gives it, and lies inside the file after the descriptors (or has no
// entries).
bool RootLiesInside(const OecDescriptor& descriptor, const OecStream& stream, std::int64_t indexStart) noexcept
{
    if (descriptor.prim < kOecPrimPoint || descriptor.prim > kOecPrimArea || descriptor.rootCount > kOecMaxNodeEntries) {
        return false;
    }
    if (descriptor.rootCount == 0) return true;  // an empty layer reads nothing
    std::int64_t bytes = 0;
    if (descriptor.rootKind == kOecKindNode) {
        bytes = OecNodeRecordSize(descriptor.rootCount);
    } else if (descriptor.rootKind == OecEntryKind(descriptor.classCode, descriptor.prim)) {
        bytes = std::int64_t{descriptor.rootCount} * OecEntrySize(descriptor.classCode, descriptor.prim);
    } else {
        return false;
    }
    return descriptor.rootOffset >= indexStart && stream.Holds(descriptor.rootOffset, bytes);
}

}  // namespace

// --- Stream -----------------------------------------------------------------------------------------

bool OecStream::Open(const std::string& path)
{
    return file_.Open(path) && file_.Map();
}

void OecStream::Close() noexcept { file_.Close(); }

bool OecStream::Holds(std::int64_t offset, std::int64_t length) const noexcept
{
    return offset >= 0 && length >= 0 && offset <= file_.size && length <= file_.size - offset;
}

bool OecStream::ReadAt(std::int64_t offset, void* buffer, std::size_t length) const
{
    if (!IsOpen() || !Holds(offset, static_cast<std::int64_t>(length))) return false;
    if (length != 0) std::memcpy(buffer, file_.data + offset, length);
    return true;
}

// --- Header values ------------------------------------------------------------------------------------

void OECFile::HeaderInfo::Clear() noexcept
{
    name.clear();
    updateDate.clear();
    issueDate.clear();
    edition = update = agency = 0;
    verticalDatum = soundingDatum = scale = somf = 0;
    for (double& value : extent) value = 0;
    usage = product = 0;
}

// --- Opening ------------------------------------------------------------------------------------------

OECFile::~OECFile() { Close(); }

bool OECFile::Open(const std::string& path)
{
    Close();
    openCondition_ = FileCondition::kIntact;
    openError_ = 0;
    if (ReadAndCheck(path)) return true;
    // A file the system would not hand over was never read: that is no fault of its bytes, and
    // whether asking again may help is the system's error's to say.
    openError_ = stream_.SystemError();
    openCondition_ = openError_ != 0 ? SystemFailureCondition(openError_) : FileCondition::kDamaged;
    Close();
    return false;
}

bool OECFile::ReadAndCheck(const std::string& path)
{
    std::uint8_t head[kOecHeaderSize];
    if (!stream_.Open(path) || !stream_.ReadAt(0, head, sizeof head) || !DecodeOecHeader(head, sizeof head, header_))
        return false;
    const std::int64_t descriptorBytes = std::int64_t{header_.layerCount} * kOecDescriptorSize;
    if (header_.layerCount < 0 || !stream_.Holds(kOecHeaderSize, descriptorBytes)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(descriptorBytes));
    if (!stream_.ReadAt(kOecHeaderSize, bytes.data(), bytes.size()) ||
        OecCrc32(0, bytes.data(), bytes.size()) != header_.crc) {
        return false;
    }
    descriptors_.reserve(static_cast<std::size_t>(header_.layerCount));
    for (std::size_t at = 0; at < bytes.size(); at += kOecDescriptorSize) {
        descriptors_.push_back(DecodeOecDescriptor(bytes.data() + at));
    }
    keyBlockOffset_ = header_.formatDate >= kOecKeyBlockDate ? header_.keyBlockOffset : 0;
    return SectionsLieInside();
}

bool OECFile::SectionsLieInside()
{
    const std::int64_t indexStart = kOecHeaderSize + std::int64_t{header_.layerCount} * kOecDescriptorSize;
    for (const OecDescriptor& descriptor : descriptors_) {
        if (!RootLiesInside(descriptor, stream_, indexStart)) return false;
    }
    if (header_.ruleTableSize < 0 || (header_.ruleTableSize > 0 && (header_.ruleTableOffset < indexStart ||
                                                                    !stream_.Holds(header_.ruleTableOffset,
                                                                                   header_.ruleTableSize)))) {
        return false;
    }
    if (header_.plainCount < 0 || (header_.plainCount > 0 && (header_.plainOffset < indexStart ||
                                                              !stream_.Holds(header_.plainOffset,
                                                                             header_.plainCount * kMinPlainRecord)))) {
        return false;
    }
    // The key block ends the file, so a cell cut short anywhere loses it.
    if (keyBlockOffset_ < 0) return false;
    if (keyBlockOffset_ == 0) return true;
    OecKeyCounts counts;
    std::int64_t total = 0;
    return keyBlockOffset_ >= indexStart && ReadKeyCounts(counts, total);
}

void OECFile::Close() noexcept
{
    stream_.Close();
    header_ = OecHeader{};
    header_.formatDate = 0;
    keyBlockOffset_ = 0;
    damaged_ = false;
    descriptors_.clear();
    ruleTable_.clear();
    ruleTableLoaded_ = false;
    hiddenFeatures_.reset();
}

// --- Index walk -----------------------------------------------------------------------------------------

void OECFile::FeatureIterator::StartAll(OecStream& stream, const OecDescriptor& descriptor)
{
    Start(stream, descriptor, nullptr);
}

void OECFile::FeatureIterator::StartInRect(OecStream& stream, const OecDescriptor& descriptor, const IntRect& rect)
{
    Start(stream, descriptor, &rect);
}

void OECFile::FeatureIterator::Start(OecStream& stream, const OecDescriptor& descriptor, const IntRect* rect)
{
    stream_ = &stream;
    blockOffsets_.clear();
    blockCounts_.clear();
    blockBoxes_.clear();
    entrySize_ = OecEntrySize(descriptor.classCode, descriptor.prim);
    entryKind_ = OecEntryKind(descriptor.classCode, descriptor.prim);
    block_ = -1;
    entry_ = 255;
    damaged_ = false;
    filtered_ = rect != nullptr;
    rect_ = rect != nullptr ? *rect : IntRect{};
    nodeBudget_ = stream.Size() / kMinNodeRecord + 1;
    if (filtered_ && !descriptor.box.Overlaps(rect_)) return;
    if (descriptor.rootKind == kOecKindNode) {
        CollectNode(descriptor.rootOffset, descriptor.rootCount, descriptor.box, 0);
    } else {
        AddBlock(descriptor.rootOffset, descriptor.rootCount, descriptor.box);
    }
}

void OECFile::FeatureIterator::CollectNode(std::int32_t offset, std::uint8_t count, const IntRect& box, std::int32_t depth)
{
    // A node whose count exceeds the index's capacity, that lies outside the file, that a damaged
    // file reaches too deep or too often, whose children are of another kind than the layer's
    // or whose boxes leave the node's own box adds nothing and marks the walk damaged: the walk
    // goes on with its siblings.
    if (depth >= kMaxDepth || nodeBudget_ <= 0 || count > kOecMaxNodeEntries) {
        damaged_ = true;
        return;
    }
    --nodeBudget_;
    std::uint8_t record[OecNodeRecordSize(kOecMaxNodeEntries)];
    const auto size = static_cast<std::size_t>(OecNodeRecordSize(count));
    if (!stream_->ReadAt(offset, record, size) || (record[0] != kOecKindNode && record[0] != entryKind_)) {
        damaged_ = true;
        return;
    }
    const bool inner = record[0] == kOecKindNode;
    BoxUnion boxes;
    for (std::uint8_t i = 0; i < count; ++i) boxes.Add(DecodeOecNodeEntry(record + 1 + kOecNodeEntrySize * i).box);
    if (!boxes.Makes(box)) damaged_ = true;
    for (std::uint8_t i = 0; i < count; ++i) {
        const OecNodeEntry entry = DecodeOecNodeEntry(record + 1 + kOecNodeEntrySize * i);
        if (IsInverted(entry.box) || !BoxInside(entry.box, box)) {
            damaged_ = true;
            continue;
        }
        if (filtered_ && !entry.box.Overlaps(rect_)) continue;
        if (inner) {
            CollectNode(entry.offset, entry.count, entry.box, depth + 1);
        } else {
            AddBlock(entry.offset, entry.count, entry.box);
        }
    }
}

void OECFile::FeatureIterator::AddBlock(std::int32_t offset, std::uint8_t count, const IntRect& box)
{
    blockOffsets_.push_back(offset);
    blockCounts_.push_back(count);
    blockBoxes_.push_back(box);
}

bool OECFile::FeatureIterator::Next()
{
    while (true) {
        if (block_ >= static_cast<std::int32_t>(blockOffsets_.size())) return false;
        if (entry_ != 255 && ++entry_ < blockCounts_[static_cast<std::size_t>(block_)]) {
            if (EntryPasses()) return true;
            continue;
        }
        entry_ = 0;
        ++block_;
        if (block_ >= static_cast<std::int32_t>(blockOffsets_.size())) return false;
        const auto index = static_cast<std::size_t>(block_);
        const std::int32_t bytes = blockCounts_[index] * entrySize_;
        // An array larger than the buffer never comes from the writer, nor does one whose
        // entries leave the box its node gives it: the walk ends there.
        if (bytes > kBlockBytes || !stream_->ReadAt(blockOffsets_[index], buffer_, static_cast<std::size_t>(bytes)) ||
            !EntriesInside(blockCounts_[index], blockBoxes_[index])) {
            block_ = static_cast<std::int32_t>(blockOffsets_.size());
            damaged_ = true;
            return false;
        }
        if (blockCounts_[index] == 0) {
            entry_ = 255;
            continue;
        }
        if (EntryPasses()) return true;
    }
}

bool OECFile::FeatureIterator::EntriesInside(std::uint8_t count, const IntRect& box) const noexcept
{
    BoxUnion boxes;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = buffer_ + i * entrySize_;
        if (entrySize_ == kOecExtentEntrySize) {
            const OecExtentEntry extent = DecodeOecExtentEntry(entry);
            if (!BoxInside(extent.box, box) || extent.size < kOecMinGeometryBlock) return false;
            boxes.Add(extent.box);
        } else {
            const OecPointEntry point = DecodeOecPointEntry(entry);
            if (!box.Contains(IntPoint{point.x, point.y})) return false;
            boxes.Add(IntPoint{point.x, point.y});
        }
    }
    return boxes.Makes(box);
}

bool OECFile::FeatureIterator::EntryPasses() const noexcept
{
    if (!filtered_) return true;
    const std::uint8_t* entry = buffer_ + entry_ * entrySize_;
    if (entrySize_ == kOecExtentEntrySize) return DecodeOecExtentEntry(entry).box.Overlaps(rect_);
    const OecPointEntry point = DecodeOecPointEntry(entry);
    return rect_.Contains(IntPoint{point.x, point.y});
}

void OECFile::FeatureIterator::GetPointEntry(OecPointEntry& entry) const noexcept
{
    entry = DecodeOecPointEntry(buffer_ + entry_ * entrySize_);
}

void OECFile::FeatureIterator::GetSoundingEntry(OecSoundingEntry& entry) const noexcept
{
    entry = DecodeOecSoundingEntry(buffer_ + entry_ * entrySize_);
}

void OECFile::FeatureIterator::GetExtentEntry(OecExtentEntry& entry) const noexcept
{
    entry = DecodeOecExtentEntry(buffer_ + entry_ * entrySize_);
}

// --- Rule table and key block -----------------------------------------------------------------------------

bool OECFile::ReadRuleTableBytes(std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (!stream_.IsOpen() || header_.ruleTableSize < 1 || !stream_.Holds(header_.ruleTableOffset, header_.ruleTableSize)) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(header_.ruleTableSize));
    if (!stream_.ReadAt(header_.ruleTableOffset, bytes.data(), bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

void OECFile::SetRuleTable(std::vector<const PresentationRule*> rules)
{
    ruleTable_ = std::move(rules);
    ruleTableLoaded_ = true;
}

bool OECFile::ReadKeyCounts(OecKeyCounts& counts, std::int64_t& total)
{
    std::uint8_t head[kOecKeyBlockHeadSize];
    if (keyBlockOffset_ <= 0 || !stream_.ReadAt(keyBlockOffset_, head, sizeof head)) return false;
    counts = DecodeOecKeyCounts(head);
    total = 0;
    for (std::int32_t count : counts) {
        if (count < 0) return false;
        total += count;
    }
    return stream_.Holds(std::int64_t{keyBlockOffset_} + kOecKeyBlockHeadSize, total * kOecKeyEntrySize);
}

bool OECFile::ReadKeyBlock(OecKeyCounts& counts, std::vector<OecKeyEntry>& entries)
{
    entries.clear();
    counts = {};
    OecKeyCounts read{};
    std::int64_t total = 0;
    if (!ReadKeyCounts(read, total)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total * kOecKeyEntrySize));
    if (!stream_.ReadAt(std::int64_t{keyBlockOffset_} + kOecKeyBlockHeadSize, bytes.data(), bytes.size())) return false;
    entries.reserve(static_cast<std::size_t>(total));
    for (std::size_t at = 0; at < bytes.size(); at += kOecKeyEntrySize) entries.push_back(DecodeOecKeyEntry(bytes.data() + at));
    counts = read;
    return true;
}

void OECFile::WriteFeatureKey(std::uint64_t key, std::vector<std::uint8_t>& bytes) { AppendOecFeatureKey(key, bytes); }

}  // namespace Tavrik
