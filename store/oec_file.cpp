// Opening a chart cell and walking a layer's spatial index; see oec_file.h.
#include "store/oec_file.h"

#include <utility>

namespace Tavrik {
namespace {

// The smallest node record that holds an entry: every node a walk reads takes at least this
// many bytes of the file, which bounds the number of reads a walk may make.
constexpr std::int64_t kMinNodeRecord = OecNodeRecordSize(1);

}  // namespace

// --- Stream -----------------------------------------------------------------------------------------

OecStream::~OecStream() { Close(); }

bool OecStream::Open(const std::string& path)
{
    Close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return false;
    if (std::fseek(file_, 0, SEEK_END) != 0 || (size_ = std::ftell(file_)) < 0) {
        Close();
        return false;
    }
    return true;
}

void OecStream::Close() noexcept
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
}

bool OecStream::Holds(std::int64_t offset, std::int64_t length) const noexcept
{
    return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
}

bool OecStream::ReadAt(std::int64_t offset, void* buffer, std::size_t length)
{
    if (file_ == nullptr || !Holds(offset, static_cast<std::int64_t>(length))) return false;
    if (length == 0) return true;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, length, file_) == length;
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
    std::uint8_t head[kOecHeaderSize];
    if (!stream_.Open(path) || !stream_.ReadAt(0, head, sizeof head) || !DecodeOecHeader(head, sizeof head, header_)) {
        Close();
        return false;
    }
    const std::int64_t descriptorBytes = std::int64_t{header_.layerCount} * kOecDescriptorSize;
    if (header_.layerCount < 0 || !stream_.Holds(kOecHeaderSize, descriptorBytes)) {
        Close();
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(descriptorBytes));
    if (!stream_.ReadAt(kOecHeaderSize, bytes.data(), bytes.size()) ||
        OecCrc32(0, bytes.data(), bytes.size()) != header_.crc) {
        Close();
        return false;
    }
    descriptors_.reserve(static_cast<std::size_t>(header_.layerCount));
    for (std::size_t at = 0; at < bytes.size(); at += kOecDescriptorSize) {
        descriptors_.push_back(DecodeOecDescriptor(bytes.data() + at));
    }
    keyBlockOffset_ = header_.formatDate >= kOecKeyBlockDate ? header_.keyBlockOffset : 0;
    return true;
}

void OECFile::Close() noexcept
{
    stream_.Close();
    header_ = OecHeader{};
    header_.formatDate = 0;
    keyBlockOffset_ = 0;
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
    entrySize_ = OecEntrySize(descriptor.classCode, descriptor.prim);
    block_ = -1;
    entry_ = 255;
    filtered_ = rect != nullptr;
    rect_ = rect != nullptr ? *rect : IntRect{};
    nodeBudget_ = stream.Size() / kMinNodeRecord + 1;
    if (filtered_ && !descriptor.box.Overlaps(rect_)) return;
    if (descriptor.rootKind == kOecKindNode) {
        CollectNode(descriptor.rootOffset, descriptor.rootCount, 0);
    } else {
        AddBlock(descriptor.rootOffset, descriptor.rootCount);
    }
}

void OECFile::FeatureIterator::CollectNode(std::int32_t offset, std::uint8_t count, std::int32_t depth)
{
    // A node whose count exceeds the index's capacity, that lies outside the file, or that a
    // damaged file reaches too deep or too often adds nothing: the walk goes on with its siblings.
    if (depth >= kMaxDepth || nodeBudget_ <= 0 || count > kOecMaxNodeEntries) return;
    --nodeBudget_;
    std::uint8_t record[OecNodeRecordSize(kOecMaxNodeEntries)];
    const auto size = static_cast<std::size_t>(OecNodeRecordSize(count));
    if (!stream_->ReadAt(offset, record, size)) return;
    const bool inner = record[0] == kOecKindNode;
    for (std::uint8_t i = 0; i < count; ++i) {
        const OecNodeEntry entry = DecodeOecNodeEntry(record + 1 + kOecNodeEntrySize * i);
        if (filtered_ && !entry.box.Overlaps(rect_)) continue;
        if (inner) {
            CollectNode(entry.offset, entry.count, depth + 1);
        } else {
            AddBlock(entry.offset, entry.count);
        }
    }
}

void OECFile::FeatureIterator::AddBlock(std::int32_t offset, std::uint8_t count)
{
    blockOffsets_.push_back(offset);
    blockCounts_.push_back(count);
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
        // An array larger than the buffer never comes from the writer: the walk ends there.
        if (bytes > kBlockBytes || !stream_->ReadAt(blockOffsets_[index], buffer_, static_cast<std::size_t>(bytes))) {
            block_ = static_cast<std::int32_t>(blockOffsets_.size());
            return false;
        }
        if (blockCounts_[index] == 0) {
            entry_ = 255;
            continue;
        }
        if (EntryPasses()) return true;
    }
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

bool OECFile::ReadKeyBlock(OecKeyCounts& counts, std::vector<OecKeyEntry>& entries)
{
    entries.clear();
    counts = {};
    std::uint8_t head[kOecKeyBlockHeadSize];
    if (keyBlockOffset_ <= 0 || !stream_.ReadAt(keyBlockOffset_, head, sizeof head)) return false;
    const OecKeyCounts read = DecodeOecKeyCounts(head);
    std::int64_t total = 0;
    for (std::int32_t count : read) {
        if (count < 0) return false;
        total += count;
    }
    const std::int64_t start = std::int64_t{keyBlockOffset_} + kOecKeyBlockHeadSize;
    if (!stream_.Holds(start, total * kOecKeyEntrySize)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total * kOecKeyEntrySize));
    if (!stream_.ReadAt(start, bytes.data(), bytes.size())) return false;
    entries.reserve(static_cast<std::size_t>(total));
    for (std::size_t at = 0; at < bytes.size(); at += kOecKeyEntrySize) entries.push_back(DecodeOecKeyEntry(bytes.data() + at));
    counts = read;
    return true;
}

void OECFile::WriteFeatureKey(std::uint64_t key, std::vector<std::uint8_t>& bytes) { AppendOecFeatureKey(key, bytes); }

}  // namespace Tavrik
