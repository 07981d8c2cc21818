// Tavrik::OECFile: the reader of the compiled chart cells (.oec, layout in store/oec_layout.h).
// Opening reads and checks the header and the layer descriptors (their CRC-32); everything else
// (index nodes, entry arrays, feature records, geometry blocks, edge points, rule table, key
// block) is read on demand through the cell's one stream, a block at a time.
//
// A cell comes from a file that may be damaged: every count and offset read from it is checked
// against the bytes read and against the file's length before it is used, the index walk has a
// depth bound and a node budget, and a damaged part fails its read or ends the walk; nothing
// reads out of bounds.
//
// One cell is read by one thread at a time: all reads go through its single stream, a read-only
// mapping of the file, so a read is a copy out of memory rather than a system call. Cells are
// replaced only by renaming a new file over the old one, so a mapped cell never shrinks under
// its reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/geometry_buffer.h"
#include "core/mapped_file.h"
#include "core/int_geometry.h"
#include "store/geom_ext.h"
#include "store/hidden_feature_set.h"
#include "store/oec_layout.h"
#include "store/store_condition.h"

namespace Tavrik {

class HiddenObjectIndex;
class PresentationRule;

// The cell's file, mapped for reading, with its length, so that every read can be checked
// against the end of the file before any buffer is sized for it.
class OecStream {
public:
    OecStream() noexcept = default;
    OecStream(const OecStream&) = delete;
    OecStream& operator=(const OecStream&) = delete;

    // Opens and maps the UTF-8 path; false when it does not open, is empty or cannot be mapped.
    bool Open(const std::string& path);
    void Close() noexcept;
    bool IsOpen() const noexcept { return file_.IsMapped(); }
    std::int64_t Size() const noexcept { return file_.size; }
    // The whole mapped file; empty while closed.
    std::span<const std::uint8_t> Bytes() const noexcept
    {
        return {file_.data, static_cast<std::size_t>(file_.size)};
    }
    // After a failed Open: the errno of the system call that refused the file, 0 when the file
    // itself was unfit (not a regular file, empty).
    int SystemError() const noexcept { return file_.error; }

    // True when `length` bytes at `offset` lie inside the file.
    bool Holds(std::int64_t offset, std::int64_t length) const noexcept;
    // Copies exactly `length` bytes at `offset`; false when they do not lie inside the file.
    bool ReadAt(std::int64_t offset, void* buffer, std::size_t length) const;

private:
    MappedFile file_;
};

class OECFile {
public:
    // The header values of a cell as the converter fills them (header bytes 3 to 59 and 104 to
    // 106).
    struct HeaderInfo {
        std::string name;  // data set name
        std::uint16_t edition = 0;
        std::uint16_t update = 0;
        std::string updateDate;
        std::string issueDate;
        std::int32_t verticalDatum = 0;
        std::int32_t soundingDatum = 0;
        std::int32_t scale = 0;
        std::int32_t somf = 0;
        double extent[4] = {0, 0, 0, 0};  // Mercator metres: min x, min y, max x, max y
        std::uint16_t agency = 0;
        std::uint8_t usage = 0;
        std::uint8_t product = 0;

        void Clear() noexcept;
    };

    // One walk over the feature entries of a layer. Holds the offsets and counts of the entry
    // arrays to visit and the current array in a fixed buffer; borrows the cell's stream, so it is
    // valid while the cell stays open.
    class FeatureIterator {
    public:
        // The largest entry array a walk reads: 8 line or area entries, 14 points, 11 soundings.
        static constexpr std::int32_t kBlockBytes = 192;
        // The deepest index a walk follows. A cell's tree with at least 4 entries per node needs
        // fewer than 16 levels for any file an int32 offset can address.
        static constexpr std::int32_t kMaxDepth = 32;

        // Prepares a walk over every entry of the layer.
        void StartAll(OecStream& stream, const OecDescriptor& descriptor);
        // Prepares a walk over the entries that meet the rectangle: boxes strictly, positions
        // with their bounds included.
        void StartInRect(OecStream& stream, const OecDescriptor& descriptor, const IntRect& rect);
        // Moves to the next entry; false at the end or when an entry array cannot be read.
        bool Next();
        // True when the walk met a node or an entry array that is damaged: one that lies outside
        // the file, holds more than the index's capacity or another kind of entry than the
        // layer's, or whose boxes or positions leave the box its parent gives it. The walk skips
        // a damaged node and ends at a damaged array, so it has not seen the whole layer.
        bool Damaged() const noexcept { return damaged_; }

        void GetPointEntry(OecPointEntry& entry) const noexcept;
        void GetSoundingEntry(OecSoundingEntry& entry) const noexcept;
        void GetExtentEntry(OecExtentEntry& entry) const noexcept;
        std::int32_t EntrySize() const noexcept { return entrySize_; }
        std::size_t BlockCount() const noexcept { return blockOffsets_.size(); }

    private:
        void Start(OecStream& stream, const OecDescriptor& descriptor, const IntRect* rect);
        void CollectNode(std::int32_t offset, std::uint8_t count, const IntRect& box, std::int32_t depth);
        void AddBlock(std::int32_t offset, std::uint8_t count, const IntRect& box);
        bool EntriesInside(std::uint8_t count, const IntRect& box) const noexcept;
        bool EntryPasses() const noexcept;

        OecStream* stream_ = nullptr;
        std::vector<std::int32_t> blockOffsets_;
        std::vector<std::uint8_t> blockCounts_;
        std::vector<IntRect> blockBoxes_;
        std::int32_t entrySize_ = 0;
        std::uint8_t entryKind_ = 0;
        std::uint8_t buffer_[kBlockBytes] = {};
        std::uint8_t entry_ = 255;
        std::int32_t block_ = -1;
        IntRect rect_;
        bool filtered_ = false;
        std::int64_t nodeBudget_ = 0;
        bool damaged_ = false;
    };

    // One feature record: key, attributes by code, two reference lists and the optional geometry
    // extension. The attribute map points into the owned record buffer and stays valid until the
    // next Read.
    class Feature {
    public:
        Feature() = default;
        ~Feature();
        Feature(const Feature&) = delete;
        Feature& operator=(const Feature&) = delete;

        // Loads the record at `offset`; false, leaving the feature empty, when it cannot be read
        // or its attributes or reference lists run past its length.
        bool Read(OecStream& stream, std::int32_t offset);
        void Clear() noexcept;

        // The three getters: true when the attribute is present (even empty); the outputs are
        // filled only from a non-empty value.
        bool GetAttrInt(std::int32_t code, std::int32_t& value, bool& isNull) const;
        bool GetAttrDouble(std::int32_t code, double& value, bool& isNull) const;
        bool GetAttrList(std::int32_t code, std::uint8_t (&flags)[32]) const;
        // The value bytes of an attribute; false when absent.
        bool GetAttrText(std::int32_t code, std::string& value) const;

        std::int32_t Length() const noexcept { return length_; }
        std::uint64_t Key() const noexcept;
        std::size_t AttributeCount() const noexcept { return attributes_.size(); }
        // The codes of the attributes present, ascending.
        std::vector<std::int32_t> AttributeCodes() const;
        // The keys of the first (slave) or second (peer) reference list.
        std::vector<std::uint64_t> References(int list) const;
        const GeomExtRecord* GeomExt() const noexcept { return geomExt_.get(); }

    private:
        bool ValueAt(std::int32_t code, const std::uint8_t*& bytes, std::uint16_t& size) const;
        bool Fail() noexcept;

        std::map<std::int32_t, std::int32_t> attributes_;  // code -> position of its value length
        std::int32_t length_ = 0;
        std::vector<std::uint8_t> buffer_;  // the body, `length_` bytes
        std::int32_t firstList_ = 0;
        std::int32_t secondList_ = 0;
        std::unique_ptr<GeomExtRecord> geomExt_;
    };

    // A line's geometry block: header flags, per-edge flags and edge references.
    class LineData {
    public:
        LineData() = default;
        virtual ~LineData() = default;
        LineData(const LineData&) = delete;
        LineData& operator=(const LineData&) = delete;

        // Reads the block; false when it is shorter than 5 bytes, lies outside the file or its
        // edge count does not fit its length.
        virtual bool Read(OecStream& stream, std::int32_t offset, std::int32_t length);
        virtual void Clear() noexcept;

        std::uint8_t flags = 0;
        std::int32_t edgeCount = 0;
        const std::uint8_t* edgeFlags = nullptr;  // into the buffer; null without edges
        std::uint8_t EdgeFlag(std::int32_t edge) const noexcept { return edgeFlags[edge]; }
        OecEdgeRef EdgeRef(std::int32_t edge) const noexcept;

    protected:
        std::vector<std::uint8_t> buffer_;
        std::int32_t length_ = 0;
    };

    // An area's geometry block: a line block followed by the ring count and, for more than one
    // ring, the ring edge counts.
    class AreaData final : public LineData {
    public:
        bool Read(OecStream& stream, std::int32_t offset, std::int32_t length) override;
        void Clear() noexcept override;

        std::int32_t ringCount = 0;
        std::int32_t RingEdges(std::int32_t ring) const noexcept;  // only for ringCount > 1
    };

    // The points of one edge. Both arrays only grow, so a drawing pass allocates only for a run
    // longer than any before.
    class CoordBuffer {
    public:
        // Reads length / 8 points at `offset`; false when they lie outside the file or the length
        // is negative or no whole number of points.
        bool Read(OecStream& stream, std::int32_t offset, std::int32_t length);
        std::int32_t Count() const noexcept { return static_cast<std::int32_t>(points.size()); }

        std::vector<IntPoint> points;

    private:
        std::vector<std::uint8_t> raw_;
    };

    // One hit of a hit test: the layer's class, primitive and display scale at the time of the
    // query, and a copy of the feature's index entry.
    struct FeatureHandle {
        std::int32_t classCode = 0;
        std::uint8_t prim = 0;
        std::int32_t scamin = 0;
        OecPointEntry point;        // points
        OecSoundingEntry sounding;  // soundings
        OecExtentEntry extent;      // lines and areas

        // Both fail, and mark the cell damaged, when the record disagrees with the entry: a
        // feature record that does not read, a geometry block whose size is not the size of its
        // edges and rings, an edge whose size is no whole number of points, or points whose box
        // is not the entry's box.
        bool ReadFeature(OECFile& cell, Feature& feature) const;
        bool ReadGeometry(OECFile& cell, GeometryI& geometry) const;

        // The handle of a walk's current entry in the layer of `descriptor`.
        static FeatureHandle FromWalk(const FeatureIterator& walk, const OecDescriptor& descriptor);
    };
    using HitList = std::vector<std::unique_ptr<FeatureHandle>>;

    OECFile() = default;
    ~OECFile();
    OECFile(const OECFile&) = delete;
    OECFile& operator=(const OECFile&) = delete;

    // Opens and checks the cell; closes whatever was open first. A cell whose descriptors, index
    // roots, plain features, rule table or key block would lie outside the file (as in a copy cut
    // short) does not open.
    bool Open(const std::string& path);
    void Close() noexcept;
    bool IsOpen() const noexcept { return stream_.IsOpen(); }
    // What the last Open found: kIntact when it opened; kDamaged when the file was read and
    // failed its checks (or is no plain file with content); kUnavailable when it is missing or
    // the system would not open or map it now (too many open files, no memory left), kUnreadable
    // when the system refuses it for a lasting reason (no read permission, ...), so nothing is
    // known of its bytes.
    FileCondition OpenCondition() const noexcept { return openCondition_; }
    // The errno behind a failed Open, 0 when it failed on the file's bytes.
    int OpenError() const noexcept { return openError_; }
    // True once a read through a feature handle or a walk of this cell's callers met a damaged
    // record: the cell is then not to be shown as good.
    bool IsDamaged() const noexcept { return damaged_.load(std::memory_order_relaxed); }
    // Tiles drawn side by side may read one cell at once, so either may mark it.
    void MarkDamaged() noexcept { damaged_.store(true, std::memory_order_relaxed); }

    OecStream& Stream() noexcept { return stream_; }
    const OecHeader& Header() const noexcept { return header_; }
    std::int32_t KeyBlockOffset() const noexcept { return keyBlockOffset_; }
    const std::vector<OecDescriptor>& Descriptors() const noexcept { return descriptors_; }
    std::vector<OecDescriptor>& Descriptors() noexcept { return descriptors_; }

    // Reads the geometry block that a line or area entry names into `block` (an AreaData for
    // areas) and assembles it into `out`; false, marking the cell damaged, when the block or its
    // points disagree with the entry (see FeatureHandle).
    bool ReadEntryGeometry(const OecExtentEntry& entry, bool area, LineData& block, CoordBuffer& coords,
                           GeometryI& out);
    // True when a block read for an entry (an AreaData for areas) is the entry's size and an
    // area's ring table accounts for every edge: what a walk can check of a block before it
    // reads the points.
    static bool BlockFitsEntry(const LineData& block, bool area, std::int32_t entrySize) noexcept;
    // Assembles a line's edges into `out`: one part per edge when it has two or more.
    bool AssembleLine(const LineData& edges, CoordBuffer& coords, GeometryI& out);
    // Assembles an area's rings into `out`, each ring's edges joined at their shared points.
    bool AssembleArea(const AreaData& edges, CoordBuffer& coords, GeometryI& out);

    // Replaces the list's content with the features within `tolerance` of the point, sorted by
    // primitive, then class code, otherwise in walk order.
    void HitTestPoint(HitList& hits, const IntPoint& point, double tolerance);
    // The same for the features that meet the rectangle.
    void HitTestRect(HitList& hits, const IntRect& rect);
    static void ClearHits(HitList& hits) noexcept;
    // Clears the list and releases its storage.
    static void FreeHits(HitList& hits) noexcept;

    // Passes each coverage area of category 1 to `callback` (which stops the walk by returning
    // false) or, when the cell has none, one ring around the header extent.
    void ForEachCoverageArea(Feature& feature, AreaData& area, CoordBuffer& coords, GeometryI& out,
                             const std::function<bool(const GeometryI&)>& callback,
                             const std::function<bool()>& stop);

    // The rule table: its bytes for the loader, and the shared rules once loaded.
    bool ReadRuleTableBytes(std::vector<std::uint8_t>& bytes);
    bool IsRuleTableLoaded() const noexcept { return ruleTableLoaded_; }
    const std::vector<const PresentationRule*>& RuleTable() const noexcept { return ruleTable_; }
    void SetRuleTable(std::vector<const PresentationRule*> rules);

    // The key block's four group counts and entries; false when the cell has none or it does not
    // lie inside the file.
    bool ReadKeyBlock(OecKeyCounts& counts, std::vector<OecKeyEntry>& entries);

    // The features of this cell that the user has hidden; null when none.
    const HiddenFeatureSet* HiddenFeatures() const noexcept { return hiddenFeatures_.get(); }
    // Matches the key block against the hidden objects and keeps the result (see
    // store/hidden_feature_set.h).
    static bool ResolveHiddenFeatures(OECFile& cell, const HiddenObjectIndex& index);

    // Appends a feature key (FIDN, FIDS, AGEN) as the cell stores it.
    static void WriteFeatureKey(std::uint64_t key, std::vector<std::uint8_t>& bytes);

private:
    template <typename Test>
    void HitTest(HitList& hits, const IntRect& rect, Test&& test);
    bool ReadAndCheck(const std::string& path);
    bool SectionsLieInside();
    bool ReadKeyCounts(OecKeyCounts& counts, std::int64_t& total);

    OecStream stream_;
    FileCondition openCondition_ = FileCondition::kIntact;
    int openError_ = 0;
    OecHeader header_;
    std::int32_t keyBlockOffset_ = 0;
    std::vector<OecDescriptor> descriptors_;
    std::vector<const PresentationRule*> ruleTable_;  // shared rules, owned by the rule set
    bool ruleTableLoaded_ = false;
    std::atomic<bool> damaged_{false};
    std::unique_ptr<HiddenFeatureSet> hiddenFeatures_;
};

// The feature that the portrayal engine is about to draw on the calling thread; the conditional
// procedures read it.
extern thread_local OECFile::Feature g_currentFeature;

// Getters on g_currentFeature: an attribute by acronym (through g_dictionary) as a double, and a
// list attribute by code as 32 flags.
bool CurrentFeatureAttrDouble(const char* acronym, double& value, bool& isNull);
bool CurrentFeatureAttrList(std::int32_t code, std::uint8_t (&flags)[32]);

}  // namespace Tavrik
