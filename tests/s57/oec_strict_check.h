// A second, strict reader of chart cells for tests and benchmarks: it reads a cell's bytes from
// front to back on its own, without OECFile, and checks everything the writer makes consistent:
// the sections in their order and tiling the file, every index box the union of what it holds,
// every entry, geometry block, edge and feature record where its references say and of the size
// they say, record syntax, geometry extensions of their exact length, the plain features, the
// rule table's record frames and a key block that lists every located record once under its
// key. It is the yardstick for damaged copies: whatever it refuses, the program's reader must
// not read as good. Only the layout codecs of store/oec_layout.h are shared with the program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "store/geom_ext.h"
#include "store/oec_layout.h"

namespace TavrikTest {

// Follows the layer trees down from the descriptors and collects the offset and size of what they
// name: node records, entry arrays, geometry blocks, edges and feature records. The steps after
// the walk test those collections against the file, so the order in Run is fixed: Sections needs
// the finished walk and bounds the records, Records then reads their keys, and KeyBlock compares
// these with its own entries. The methods return false at a failure, which ends the run, and the
// reason stays in reason_.
class OecStrictCheck {
public:
    // The reason the cell is refused, or empty when it is consistent.
    static std::string Check(const std::vector<std::uint8_t>& bytes)
    {
        OecStrictCheck check(bytes);
        check.Run();
        return check.reason_;
    }

private:
    using Bytes = std::vector<std::uint8_t>;

    // Located creates it with its group and a key of 0; the key holds nothing useful until Records
    // has run.
    struct Record {
        std::uint64_t key = 0;
        int group = 0;  // 0 point, 1 sounding, 2 line, 3 area
    };

    // Keeps a reference, not a copy, so the bytes must outlive the checker.
    explicit OecStrictCheck(const Bytes& bytes) : b_(bytes) {}

    bool Fail(const std::string& why)
    {
        // The first reason stays. A caller may therefore add a broader one without hiding the
        // detail: after AttributeRecord fails with "list count", Plain's "plain record" is
        // dropped.
        if (reason_.empty()) reason_ = why;
        return false;
    }
    bool Inside(std::int64_t offset, std::int64_t length) const
    {
        // The length is compared with the bytes left after the offset, not added to it, so a huge
        // value cannot wrap round. A zero length at the very end of the file passes.
        return offset >= 0 && length >= 0 && offset <= static_cast<std::int64_t>(b_.size()) &&
               length <= static_cast<std::int64_t>(b_.size()) - offset;
    }
    template <typename T>
    T At(std::int64_t offset) const
    {
        // Does no bounds check of its own: the caller must have shown with Inside, or with a check
        // that implies it, that the whole value lies in the file.
        return Tavrik::LoadLE<T>(b_.data() + offset);
    }
    // Equal edges are not inverted, since the box of a single point has no width or height.
    static bool Inverted(const Tavrik::IntRect& r) { return r.minX > r.maxX || r.minY > r.maxY; }
    static void Grow(Tavrik::IntRect& u, const Tavrik::IntRect& r, bool& empty)
    {
        // The first rectangle replaces u, so whatever u held before does not enter the union.
        if (empty) u = r;
        u = {std::min(u.minX, r.minX), std::min(u.minY, r.minY), std::max(u.maxX, r.maxX), std::max(u.maxY, r.maxY)};
        empty = false;
    }

    void Run()
    {
        using namespace Tavrik;
        if (!DecodeOecHeader(b_.data(), b_.size(), h_)) return void(Fail("header"));
        if (h_.formatDate != kOecFormatDate || h_.layerCount < 0 || h_.plainCount < 0 || h_.ruleTableSize < 0 ||
            h_.projection > kOecProjectionSphere)
            return void(Fail("header values"));
        // Computed in 64 bits so that a large layer count gives a large end, which Inside refuses,
        // and not a wrapped one.
        const std::int64_t descriptorEnd = kOecHeaderSize + std::int64_t{kOecDescriptorSize} * h_.layerCount;
        if (!Inside(kOecHeaderSize, descriptorEnd - kOecHeaderSize)) return void(Fail("descriptors past the file"));
        // This checksum covers the descriptors alone. Damage further on has to show up in the
        // structure checks below.
        if (OecCrc32(0, b_.data() + kOecHeaderSize, static_cast<std::size_t>(descriptorEnd - kOecHeaderSize)) != h_.crc)
            return void(Fail("descriptor CRC"));
        nodeStart_ = descriptorEnd;
        std::vector<OecDescriptor> layers;
        for (std::int32_t i = 0; i < h_.layerCount; ++i) {
            layers.push_back(DecodeOecDescriptor(b_.data() + kOecHeaderSize + kOecDescriptorSize * i));
            if (i > 0 && !OecDescriptorLess(layers[i - 1], layers[i])) return void(Fail("descriptor order"));
        }
        for (const OecDescriptor& layer : layers) {
            if (!Layer(layer)) return;
        }
        if (!Sections() || !Records() || !Plain() || !Rules()) return;
        KeyBlock();
    }

    bool Layer(const Tavrik::OecDescriptor& d)
    {
        using namespace Tavrik;
        const std::uint8_t kind = OecEntryKind(d.classCode, d.prim);
        if (d.prim < kOecPrimPoint || d.prim > kOecPrimArea || Inverted(d.box)) return Fail("descriptor values");
        // A root is either a node record or directly an entry array, and then of the one kind that
        // fits the layer's class and primitive.
        if (d.rootKind != kOecKindNode && d.rootKind != kind) return Fail("root kind");
        return Node(d, kind, d.rootKind == kOecKindNode, d.rootOffset, d.rootCount, d.box, 0);
    }

    // A node record (inner) or an entry array of `count` children that must make `box`.
    bool Node(const Tavrik::OecDescriptor& d, std::uint8_t kind, bool inner, std::int32_t offset, std::int32_t count,
              const Tavrik::IntRect& box, int depth)
    {
        using namespace Tavrik;
        // The depth limit ends the walk when damaged offsets make a node its own descendant: the
        // first path to go deeper than 32 fails the whole check.
        if (depth > 32 || count < 1 || count > kOecMaxNodeEntries) return Fail("node count");
        Tavrik::IntRect u;
        bool empty = true;
        if (inner) {
            if (!Inside(offset, OecNodeRecordSize(count))) return Fail("node past the file");
            // Recorded without looking for repeats. A node reached twice leaves two equal spans,
            // and the second cannot start where the first ended, so Sections refuses it.
            nodes_.push_back({offset, OecNodeRecordSize(count)});
            // The first byte of a node record gives the kind of all its children, so they are
            // either all nodes or all entry arrays.
            const bool childrenInner = b_[offset] == kOecKindNode;
            if (!childrenInner && b_[offset] != kind) return Fail("node kind");
            for (std::int32_t i = 0; i < count; ++i) {
                const OecNodeEntry e = DecodeOecNodeEntry(b_.data() + offset + 1 + kOecNodeEntrySize * i);
                if (Inverted(e.box)) return Fail("inverted node box");
                Grow(u, e.box, empty);
                // The child has to fill exactly the box its parent states for it, which carries
                // the comparison down to the single entries.
                if (!Node(d, kind, childrenInner, e.offset, e.count, e.box, depth + 1)) return false;
            }
        } else {
            const std::int32_t size = OecEntrySize(d.classCode, d.prim);
            if (!Inside(offset, std::int64_t{size} * count)) return Fail("entries past the file");
            arrays_.push_back({offset, size * count});
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint8_t* e = b_.data() + offset + size * i;
                if (!Entry(kind, e, u, empty)) return false;
            }
        }
        // Compared for equality, so a box that is too large is refused just like one that is too
        // small.
        if (u != box) return Fail("box is not the union of its children");
        return true;
    }

    bool Entry(std::uint8_t kind, const std::uint8_t* e, Tavrik::IntRect& u, bool& empty)
    {
        using namespace Tavrik;
        constexpr std::uint8_t kFeatureBits = kOecQuaposMask | kOecFlagDate | kOecFlagInformation;
        if (kind == kOecKindPoints) {
            const OecPointEntry p = DecodeOecPointEntry(e);
            if ((p.flags & ~kFeatureBits) != 0) return Fail("point flags");
            Grow(u, {p.x, p.y, p.x, p.y}, empty);
            return Located(p.offset, 0);
        }
        if (kind == kOecKindSoundings) {
            const OecSoundingEntry s = DecodeOecSoundingEntry(e);
            Grow(u, {s.x, s.y, s.x, s.y}, empty);
            return Located(s.offset, 1);
        }
        const OecExtentEntry x = DecodeOecExtentEntry(e);
        if (Inverted(x.box)) return Fail("inverted entry box");
        Grow(u, x.box, empty);
        if (!Block(x, kind == kOecKindAreas)) return false;
        // The feature record of a line or area starts right behind its geometry block. Block must
        // run first: it proves that x.size is the block's real size and lies in the file, so the
        // sum can be relied on.
        return Located(x.offset + x.size, kind == kOecKindAreas ? 3 : 2);
    }

    // A record named by an entry; a sounding record is named once per sounding.
    bool Located(std::int64_t offset, int group)
    {
        auto [at, added] = located_.try_emplace(offset, Record{0, group});
        // Both the earlier and the present use must be soundings. A sounding entry that names a
        // point's record, or the reverse, is refused.
        if (!added && (group != 1 || at->second.group != 1)) return Fail("a record named twice");
        return true;
    }

    bool Block(const Tavrik::OecExtentEntry& x, bool area)
    {
        using namespace Tavrik;
        if (!Inside(x.offset, 8)) return Fail("block past the file");
        const std::int32_t n = At<std::int32_t>(x.offset);
        // Limits the count by the references that could fit in the rest of the file, before any
        // size is computed from it.
        if (n < 1 || n > (static_cast<std::int64_t>(b_.size()) - x.offset) / kOecEdgeRefSize) return Fail("edge count");
        std::int64_t size = OecLineBlockSize(n);
        std::int32_t rings = 0;
        // An area block continues where a line block of n edges would end, first with its ring
        // count. There cannot be more rings than edges, as a ring has at least one.
        if (area) {
            if (!Inside(x.offset + size, 4)) return Fail("rings past the file");
            rings = At<std::int32_t>(x.offset + size);
            if (rings < 1 || rings > n) return Fail("ring count");
            size = OecAreaBlockSize(n, rings);
        }
        // The size worked out from the counts must be the one the entry states. Once this holds,
        // the reads of flags, ring counts and references below need no further checks.
        if (size != x.size || !Inside(x.offset, size)) return Fail("block size");
        if (!blocks_.emplace(x.offset, size).second) return Fail("a block named twice");
        if ((b_[x.offset + 4] & ~(kOecFlagDate | kOecFlagInformation)) != 0) return Fail("block flags");
        // With a single ring all n edges belong to it, so there is nothing to add up. With more,
        // three edges in two rings may be split as 2 and 1, but not as 2 and 2.
        if (area && rings > 1) {
            std::int64_t sum = 0;
            for (std::int32_t r = 0; r < rings; ++r) {
                const std::int32_t edges = At<std::int32_t>(x.offset + OecLineBlockSize(n) + 4 + 4 * r);
                if (edges < 1) return Fail("ring edges");
                sum += edges;
            }
            if (sum != n) return Fail("ring edges do not add up");
        }
        Tavrik::IntRect u;
        bool empty = true;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t flags = b_[x.offset + 5 + i];
            if ((flags & kOecEdgeInterior) && (flags & kOecEdgeTruncated)) return Fail("edge interior and truncated");
            // Interior and truncated edges exist only in areas, and even there one edge cannot be
            // both.
            if (!area && (flags & (kOecEdgeInterior | kOecEdgeTruncated))) return Fail("line edge with area bits");
            const std::int64_t ref = x.offset + OecEdgeRefsOffset(n) + kOecEdgeRefSize * i;
            const std::int32_t offset = At<std::int32_t>(ref);
            const std::int32_t bytes = At<std::int32_t>(ref + 4);
            // An edge has at least one point and a whole number of them, so the point loop below
            // never reads part of a point.
            if (bytes < kOecPointSize || bytes % kOecPointSize != 0 || !Inside(offset, bytes)) return Fail("edge ref");
            // Features may share an edge, so meeting an offset again is no fault as long as the
            // size agrees. The map keeps one span for it, without which the tiling in Sections
            // would see an overlap.
            auto [at, added] = edges_.try_emplace(offset, bytes);
            if (!added && at->second != bytes) return Fail("edge sizes differ");
            for (std::int32_t p = 0; p < bytes; p += kOecPointSize) {
                const std::int32_t px = At<std::int32_t>(offset + p);
                const std::int32_t py = At<std::int32_t>(offset + p + 4);
                Grow(u, {px, py, px, py}, empty);
            }
        }
        if (u != x.box) return Fail("entry box is not its points' box");
        return true;
    }

    // Node records, entry arrays, then records and geometry blocks, then edges: each section
    // tiles its span with no gap and no overlap.
    bool Sections()
    {
        using Span = std::pair<std::int64_t, std::int64_t>;
        // Returns the end of the last span, or -1 after a failure; with no spans it returns start
        // unchanged. From 100, spans of 20 bytes at 100 and 30 at 120 end at 150. A second span at
        // 125 would leave a gap, one at 110 an overlap, and both are refused.
        const auto tile = [&](std::vector<Span> spans, std::int64_t start, const char* what) -> std::int64_t {
            std::sort(spans.begin(), spans.end());
            for (const Span& s : spans) {
                if (s.first != start) {
                    Fail(std::string(what) + " do not tile");
                    return -1;
                }
                start += s.second;
            }
            return start;
        };
        std::int64_t at = tile(nodes_, nodeStart_, "node records");
        if (at >= 0) at = tile(arrays_, at, "entry arrays");
        if (at < 0) return false;
        // Blocks and records are tiled as one section because they alternate: a line's or area's
        // block is followed by its record.
        std::vector<Span> records(blocks_.begin(), blocks_.end());
        for (auto& [offset, record] : located_) {
            if (!Inside(offset, 4)) return Fail("record past the file");
            const std::int32_t length = At<std::int32_t>(offset);
            if (length < Tavrik::kOecMinAttributeRecord || !Inside(offset + 4, length)) return Fail("record length");
            // The stored length leaves out its own four bytes, so a record of length 30 takes up
            // 34.
            records.push_back({offset, 4 + std::int64_t{length}});
        }
        at = tile(records, at, "feature records");
        if (at < 0) return false;
        std::vector<Span> edges(edges_.begin(), edges_.end());
        at = tile(edges, at, "edges");
        if (at < 0) return false;
        if (at != h_.plainOffset) return Fail("plain features misplaced");
        plainStart_ = at;
        return true;
    }

    // One attribute record of `length` bytes at `offset`; its key in `key`.
    bool AttributeRecord(std::int64_t offset, std::int32_t length, std::uint64_t& key)
    {
        using namespace Tavrik;
        // Read without a check, as the callers have already refused lengths below
        // kOecMinAttributeRecord.
        key = DecodeOecFeatureKey(b_.data() + offset);
        std::int64_t at = offset + kOecFeatureKeySize;
        const std::int64_t end = offset + length;
        // Measures against the end of this record, not of the file, so a wrong count cannot run on
        // into the next record.
        const auto need = [&](std::int64_t bytes) { return end - at >= bytes; };
        if (!need(2)) return Fail("attribute count");
        const std::int32_t count = At<std::uint16_t>(at);
        at += 2;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!need(kOecAttributeHeadSize)) return Fail("attribute head");
            const std::int32_t code = At<std::int32_t>(at);
            const std::int32_t size = At<std::uint16_t>(at + 4);
            at += kOecAttributeHeadSize;
            if (code < 1 || code > 65535 || !need(size)) return Fail("attribute");
            at += size;
        }
        // Two lists of feature keys follow the attributes, each with its own 16-bit count; a count
        // of zero is valid.
        for (int list = 0; list < 2; ++list) {
            if (!need(2)) return Fail("list count");
            const std::int32_t n = At<std::uint16_t>(at);
            at += 2;
            if (!need(std::int64_t{n} * kOecFeatureKeySize)) return Fail("list");
            at += std::int64_t{n} * kOecFeatureKeySize;
        }
        // The extension is optional. A record that ends here has none, and any byte left over is
        // read as the start of one.
        if (at == end) return true;
        return Extension(at, end);
    }

    // A geometry extension that fills [at, end) exactly.
    bool Extension(std::int64_t at, std::int64_t end)
    {
        using namespace Tavrik;
        const std::uint8_t type = b_[at++];
        std::int64_t size = 0;
        // Reads at the current position, since at is captured by reference. Returns -1 when fewer
        // than four bytes are left; a negative stored count is refused by the callers in the same
        // way.
        const auto count = [&]() -> std::int64_t { return end - at >= 4 ? At<std::int32_t>(at) : -1; };
        switch (type) {
        case kGeomExtByteType: size = 1; break;
        case kGeomExtPointsType: size = count() < 0 ? -1 : 4 + 16 * count(); break;
        case kGeomExtPairsType:
            // One byte stands before the count of this type and must be stepped over before
            // count() is called. Its value is not checked.
            ++at;
            size = count() < 0 ? -1 : 4 + 8 * count();
            break;
        case kGeomExtFlagsType: {
            const std::int64_t n = count();
            // Flags are packed two to a byte, so an odd number is rounded up: three flags take two
            // bytes.
            if (n < 0 || end - at - 4 < (n + 1) / 2) return Fail("extension flags");
            std::int64_t values = 0;
            for (std::int64_t j = 0; j < n; ++j) {
                const std::uint8_t nibble = (b_[at + 4 + j / 2] >> (j % 2 == 0 ? 0 : 4)) & 0x0F;
                // Each of the two low bits of a nibble stands for one 8-byte value behind the
                // flags. Three flags of 3, 0 and 0 give two values, hence a size of 4 + 2 + 16 =
                // 22.
                values += (nibble & 1) + ((nibble >> 1) & 1);
            }
            size = 4 + (n + 1) / 2 + 8 * values;
            break;
        }
        default: return Fail("extension type");
        }
        if (size < 0 || at + size != end) return Fail("extension length");
        return true;
    }

    // Needs Sections to have run, which checked that each length and the bytes it covers lie in
    // the file.
    bool Records()
    {
        for (auto& [offset, record] : located_) {
            if (!AttributeRecord(offset + 4, At<std::int32_t>(offset), record.key)) return false;
        }
        return true;
    }

    // The class codes come first, four bytes for each plain feature, then the records back to
    // back. Their keys are read but not kept, as the key block covers only located records.
    bool Plain()
    {
        std::int64_t at = plainStart_ + 4 * std::int64_t{h_.plainCount};
        if (!Inside(plainStart_, at - plainStart_)) return Fail("plain classes");
        for (std::int32_t i = 0; i < h_.plainCount; ++i) {
            if (!Inside(at, 4)) return Fail("plain record");
            const std::int32_t length = At<std::int32_t>(at);
            std::uint64_t key = 0;
            if (length < Tavrik::kOecMinAttributeRecord || !Inside(at + 4, length) || !AttributeRecord(at + 4, length, key))
                return Fail("plain record");
            at += 4 + std::int64_t{length};
        }
        if (at != h_.ruleTableOffset) return Fail("rule table misplaced");
        return true;
    }

    bool Rules()
    {
        if (!Inside(h_.ruleTableOffset, h_.ruleTableSize)) return Fail("rule table past the file");
        const std::uint8_t* table = b_.data() + h_.ruleTableOffset;
        std::size_t position = 0;
        // The decoder moves position past each record it accepts, which is what ends the loop. An
        // empty table passes without a turn.
        while (position < static_cast<std::size_t>(h_.ruleTableSize)) {
            Tavrik::OecRuleRecord record;
            if (!Tavrik::DecodeOecRuleRecord(table, static_cast<std::size_t>(h_.ruleTableSize), position, record))
                return Fail("rule record");
        }
        if (std::int64_t{h_.ruleTableOffset} + h_.ruleTableSize != h_.keyBlockOffset) return Fail("key block misplaced");
        return true;
    }

    bool KeyBlock()
    {
        using namespace Tavrik;
        const std::int64_t at = h_.keyBlockOffset;
        if (!Inside(at, kOecKeyBlockHeadSize)) return Fail("key block head");
        const OecKeyCounts counts = DecodeOecKeyCounts(b_.data() + at);
        std::int64_t total = 0;
        for (std::int32_t c : counts) {
            // Refused before adding up, because a negative count could cancel against another: 5
            // and -2 would pass as a total of 3.
            if (c < 0) return Fail("key count");
            total += c;
        }
        // Also serves as the bounds check for the loop below, which decodes the entries without
        // asking again.
        if (at + kOecKeyBlockHeadSize + kOecKeyEntrySize * total != static_cast<std::int64_t>(b_.size()))
            return Fail("key block does not end the file");
        std::int64_t entry = at + kOecKeyBlockHeadSize;
        std::size_t listed = 0;
        for (int group = 0; group < 4; ++group) {
            // The entry position runs on from group to group, as the entries of all four lie in
            // one unbroken array.
            for (std::int32_t i = 0; i < counts[static_cast<std::size_t>(group)]; ++i, entry += kOecKeyEntrySize) {
                const OecKeyEntry key = DecodeOecKeyEntry(b_.data() + entry);
                std::int64_t record = key.offset;
                // Lines and areas are listed by the offset of their geometry block, not of their
                // record. A block at 500 of 60 bytes leads to the record at 560.
                if (group >= 2) {
                    const auto block = blocks_.find(key.offset);
                    if (block == blocks_.end()) return Fail("key entry names no block");
                    record += block->second;
                }
                const auto found = located_.find(record);
                if (found == located_.end() || found->second.group != group) return Fail("key entry names no record");
                if (found->second.key != key.key) return Fail("key entry's key differs from its record's");
                ++listed;
            }
        }
        if (listed != located_.size()) return Fail("records missing from the key block");
        return true;
    }

    const Bytes& b_;
    Tavrik::OecHeader h_;
    std::string reason_;
    std::int64_t nodeStart_ = 0;
    // Set by Sections once the edges have tiled; Plain starts from it.
    std::int64_t plainStart_ = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> nodes_;
    std::vector<std::pair<std::int64_t, std::int64_t>> arrays_;
    std::map<std::int64_t, std::int64_t> blocks_;  // offset -> bytes
    std::map<std::int64_t, std::int32_t> edges_;  // offset -> bytes
    std::map<std::int64_t, Record> located_;      // record offset -> its key and group
};

}  // namespace TavrikTest
