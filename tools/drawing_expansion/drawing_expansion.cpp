// The drawing becomes a graph: a node for each block name (the blocks of one name summed), one for
// a block handle that several blocks were declared with, one for the arrowhead blocks the
// dimension styles name, one for the arrowheads a block draws, and one for the drawing's own
// entities. An edge is an insertion, with the number of times it inserts its target. A node's
// expansion is its entities' points and the expansions of its edges' targets, times their counts.
// Counts saturate one past the larger limit, so that no sum or product overflows and every count
// past a limit stays past it.
//
// The references by name and handle are resolved once every block has been read, so that an
// insertion of a name or handle no block has (which draws nothing) makes no node. Names and
// handles are views of the drawing's bytes; the measure's memory grows with the blocks and
// insertions, a few tens of bytes each.
#include "tools/drawing_expansion/drawing_expansion.h"

#include "tools/drawing_expansion/dxf_groups.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Tavrik::Standin {

namespace {

constexpr std::uint64_t kCap = std::max(kMaxInsertedPoints, kMaxInsertionPoints) + 1;

std::uint64_t Add(std::uint64_t a, std::uint64_t b) noexcept {
    return std::min(kCap, std::min(a, kCap) + std::min(b, kCap));
}

std::uint64_t Times(std::uint64_t a, std::uint64_t b) noexcept {
    if (a == 0 || b == 0) return 0;
    return a > kCap / b ? kCap : std::min(kCap, a * b);
}

// The entity kinds the measure counts apart from their groups.
enum class Kind {
    kOther,
    kInsert,       // a block, or an array of copies of it, with attributes up to SEQEND
    kDimension,    // its own block and two arrowheads
    kLeader,       // an arrowhead, and a spline through its vertices
    kMultileader,  // an arrowhead for each leader line and a content block; splines
    kPolyline,     // everything up to SEQEND; an arc where a vertex bulges
    kBulges,       // an arc where a vertex bulges
    kHatch,        // edges that may be arcs or splines, vertices that may bulge
    kArc,          // an arc
    kSpline,       // points for each control point
};

Kind KindOf(std::string_view type) noexcept {
    struct Name {
        std::string_view type;
        Kind kind;
    };
    static constexpr Name kNames[] = {
        {"INSERT", Kind::kInsert},     {"DIMENSION", Kind::kDimension},     {"LEADER", Kind::kLeader},
        {"MLEADER", Kind::kMultileader}, {"MULTILEADER", Kind::kMultileader}, {"POLYLINE", Kind::kPolyline},
        {"LWPOLYLINE", Kind::kBulges}, {"HATCH", Kind::kHatch},              {"CIRCLE", Kind::kArc},
        {"ARC", Kind::kArc},           {"ELLIPSE", Kind::kArc},              {"SPLINE", Kind::kSpline},
        {"HELIX", Kind::kSpline},
    };
    for (const Name& name : kNames)
        if (EqualNoCase(type, name.type)) return name.kind;
    return Kind::kOther;
}

// Whether a number GDAL reads with atof is plainly zero (a sign, zeros, a point, an exponent); a
// bulge that is not makes an arc.
bool IsZero(std::string_view value) noexcept {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    bool zero = false;
    for (; i < value.size() && (value[i] == '0' || value[i] == '.'); ++i) zero = zero || value[i] == '0';
    if (i < value.size() && (value[i] == 'e' || value[i] == 'E')) {
        ++i;
        if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    }
    return zero && i == value.size();
}

// An array's columns or rows: GDAL refuses a count below 1, which the measure counts as 1.
std::uint64_t Copies(std::string_view value) noexcept {
    const int count = GdalAtoi(value);
    return count < 1 ? 1 : static_cast<std::uint64_t>(count);
}

// The groups that name a block by its handle: a dimension style's arrowheads (341 to 344; a
// style override gives the code as a 1070 group and the handle in the group after it), and a
// multileader's arrowhead (342) and content (344). GDAL keeps the last of each.
constexpr int kFirstPointer = 341;
constexpr int kPointers = 4;
int PointerSlot(int code) noexcept {
    return code >= kFirstPointer && code < kFirstPointer + kPointers ? code - kFirstPointer : -1;
}
constexpr int kOverride = 1070;

bool IsCoordinate(int code) noexcept { return code >= 10 && code <= 18; }

struct Edge {
    std::uint32_t target = 0;
    std::uint64_t times = 0;
};

struct Node {
    std::uint64_t own = 0;     // the points of its entities as they stand
    std::uint64_t copies = 0;  // the points of its entities that arrays draw again
    std::vector<Edge> edges;
    bool block = false;  // a block, a level of nesting; else a list of blocks
    enum class State : std::uint8_t { kNew, kOpen, kDone } state = State::kNew;
    std::uint64_t expanded = 0;
    int height = 0;  // the levels of blocks its expansion nests
};

// One entity as the measure reads it: its points and what it inserts.
struct Entity {
    Kind kind = Kind::kOther;
    std::uint64_t points = 0;
    std::optional<std::string_view> name;  // group 2: the block an insertion or a dimension draws
    std::uint64_t columns = 1;             // 70 and 71 of an INSERT
    std::uint64_t rows = 1;
    bool attributes = false;  // 66 of an INSERT
    // The block handles of its pointer groups, then those of its style overrides.
    std::array<std::string_view, 2 * kPointers> handles{};
    int overrideSlot = -1;           // the slot the group after a style override fills
    std::uint64_t leaderLines = 0;   // 304 of a multileader
    bool splineEdge = false;         // in a hatch's spline edge (72 of 4), up to the next edge
};

// A reference by name or handle, resolved once every block has been read.
struct Reference {
    std::uint32_t from = 0;
    bool byHandle = false;
    std::string_view key;
    std::uint64_t times = 0;
};

class Measure {
public:
    explicit Measure(std::string_view drawing) : reader_(drawing) {
        nodes_.resize(2);  // the drawing, the styles' arrowheads
        Advance();
    }

    DrawingExpansion Run() {
        DrawingExpansion result;
        ReadDrawing();
        if (reader_.Damaged()) {
            result.verdict = ExpansionVerdict::kDamaged;
            return result;
        }
        Resolve();
        result.insertedPoints = Insertions(kDrawing, 0);
        for (const Edge& edge : nodes_[kDrawing].edges)
            result.largestInsertion = std::max(result.largestInsertion, nodes_[edge.target].expanded);
        result.verdict = verdict_;
        if (result.verdict != ExpansionVerdict::kWithinLimits) return result;
        if (result.largestInsertion > kMaxInsertionPoints) result.verdict = ExpansionVerdict::kInsertionTooLarge;
        else if (result.insertedPoints > kMaxInsertedPoints) result.verdict = ExpansionVerdict::kTooLarge;
        return result;
    }

private:
    static constexpr std::uint32_t kDrawing = 0;
    static constexpr std::uint32_t kStyles = 1;

    void Advance() { have_ = reader_.Next(group_); }
    bool AtEntity() const noexcept { return have_ && group_.code == 0; }
    bool AtEntity(std::string_view type) const noexcept { return AtEntity() && EqualNoCase(group_.value, type); }

    // Sections, the blocks of a BLOCKS section, and every other entity as the drawing's own (GDAL
    // reads only those of ENTITIES; counting the others costs the measure a few points), up to
    // the EOF group after the last section (what a writer pads the file with after it is no
    // group GDAL reads).
    void ReadDrawing() {
        std::string_view section;
        while (have_) {
            if (!AtEntity()) {
                Advance();
            } else if (AtEntity("EOF") && section.empty()) {
                return;
            } else if (AtEntity("SECTION")) {
                Advance();
                section = {};
                if (have_ && group_.code != 0) {
                    section = GdalValue(group_.value);
                    Advance();
                }
            } else if (AtEntity("ENDSEC")) {
                section = {};
                Advance();
            } else if (AtEntity("BLOCK") && EqualNoCase(section, "BLOCKS")) {
                if (ReadBlock()) section = {};
            } else {
                const Entity entity = ReadEntity();
                AddEntity(kDrawing, entity);
                AddArrowheads(kDrawing, entity);
                if (EqualNoCase(section, "TABLES"))
                    for (const std::string_view handle : entity.handles) Refer(kStyles, true, handle, 1);
            }
        }
    }

    // A block from its BLOCK group to its ENDBLK, or to the ENDSEC that ends the section (true
    // then).
    bool ReadBlock() {
        std::string_view name;
        std::string_view handle;
        for (Advance(); have_ && group_.code != 0; Advance()) {
            if (group_.code == 2) name = GdalValue(group_.value);
            if (group_.code == 330) handle = GdalValue(group_.value);
        }
        const std::uint32_t block = Declare(name, handle);
        // GDAL draws the arrowheads of a block's entities as it reads the block, whether or not
        // the block is inserted: they count for the block and for the drawing.
        std::optional<std::uint32_t> arrowheads;
        while (AtEntity()) {
            const bool endsSection = AtEntity("ENDSEC");
            if (endsSection || AtEntity("ENDBLK")) {
                Advance();
                return endsSection;
            }
            const Entity entity = ReadEntity();
            AddEntity(block, entity);
            if (!arrowheads && DrawsArrowheads(entity)) {
                arrowheads = static_cast<std::uint32_t>(nodes_.size());
                nodes_.emplace_back();
                AddEdge(block, *arrowheads, 1);
                AddEdge(kDrawing, *arrowheads, 1);
            }
            if (arrowheads) AddArrowheads(*arrowheads, entity);
        }
        return false;
    }

    // The node of a block's name, and its handle: a handle names its block's node, or a list of
    // the blocks declared with it when there are several.
    std::uint32_t Declare(std::string_view name, std::string_view handle) {
        const auto [named, added] = names_.try_emplace(name, static_cast<std::uint32_t>(nodes_.size()));
        if (added) nodes_.emplace_back().block = true;
        const std::uint32_t block = named->second;
        if (handle.empty()) return block;
        const auto [handled, first] = handles_.try_emplace(handle, block);
        std::uint32_t& target = handled->second;
        if (first || target == block) return block;
        if (nodes_[target].block) {
            nodes_.emplace_back().edges.push_back({target, 1});
            target = static_cast<std::uint32_t>(nodes_.size() - 1);
        }
        AddEdge(target, block, 1);
        return block;
    }

    // The entity whose code 0 group is the current one, up to the next code 0 group not its own.
    Entity ReadEntity() {
        Entity entity;
        entity.kind = KindOf(group_.value);
        ReadGroups(entity, true);
        if (entity.kind == Kind::kArc) entity.points = Add(entity.points, kArcPoints);
        if (entity.kind == Kind::kPolyline) {
            // GDAL takes everything up to SEQEND as the polyline's (and skips what is no vertex).
            for (bool ended = false; AtEntity() && !ended;) {
                ended = AtEntity("SEQEND");
                ReadGroups(entity, false);
            }
        }
        if (entity.kind == Kind::kInsert && entity.attributes) {
            for (bool ended = false; !ended && (AtEntity("ATTRIB") || AtEntity("SEQEND"));) {
                ended = AtEntity("SEQEND");
                ReadGroups(entity, false);
            }
        }
        return entity;
    }

    // The current group and those after it up to the next code 0 group; `head` when they are the
    // entity's own, not its vertices' or attributes'.
    void ReadGroups(Entity& entity, bool head) {
        do {
            entity.points = Add(entity.points, 1);
            const int code = group_.code;
            const std::string_view value = GdalValue(group_.value);
            if (code == 42 && !IsZero(value) &&
                (entity.kind == Kind::kPolyline || entity.kind == Kind::kBulges || entity.kind == Kind::kHatch))
                entity.points = Add(entity.points, kArcPoints);
            if (code == 72 && entity.kind == Kind::kHatch) {
                entity.points = Add(entity.points, kArcPoints);
                entity.splineEdge = GdalAtoi(value) == 4;
            }
            if (code == 92) entity.splineEdge = false;
            if (IsCoordinate(code) && entity.splineEdge)
                entity.points = Add(entity.points, kSplinePointsPerControlPoint);
            if (head) ReadOwnGroup(entity, code, value);
            Advance();
        } while (have_ && group_.code != 0);
    }

    static void ReadOwnGroup(Entity& entity, int code, std::string_view value) {
        const bool insert = entity.kind == Kind::kInsert;
        if (code == 2 && (insert || entity.kind == Kind::kDimension)) entity.name = value;
        if (code == 66 && insert) entity.attributes = GdalAtoi(value) == 1;
        if (code == 70 && insert) entity.columns = Copies(value);
        if (code == 71 && insert) entity.rows = Copies(value);
        if (code == 304 && entity.kind == Kind::kMultileader) entity.leaderLines = Add(entity.leaderLines, 1);
        if (IsCoordinate(code) &&
            (entity.kind == Kind::kSpline || entity.kind == Kind::kLeader || entity.kind == Kind::kMultileader))
            entity.points = Add(entity.points, kSplinePointsPerControlPoint);
        if (entity.overrideSlot >= 0) {
            entity.handles[static_cast<std::size_t>(entity.overrideSlot)] = value;
            entity.overrideSlot = -1;
        } else if (code == kOverride && PointerSlot(GdalAtoi(value)) >= 0) {
            entity.overrideSlot = kPointers + PointerSlot(GdalAtoi(value));
        }
        if (PointerSlot(code) >= 0) entity.handles[static_cast<std::size_t>(PointerSlot(code))] = value;
    }

    // An entity's points and the blocks it inserts by name, into a node.
    void AddEntity(std::uint32_t node, const Entity& entity) {
        nodes_[node].own = Add(nodes_[node].own, entity.points);
        if (entity.kind == Kind::kInsert) {
            const std::uint64_t copies = Times(entity.columns, entity.rows);
            nodes_[node].copies = Add(nodes_[node].copies, Times(copies - 1, entity.points));
            if (entity.name) Refer(node, false, *entity.name, copies);
        }
        if (entity.kind == Kind::kDimension && entity.name) Refer(node, false, *entity.name, 1);
    }

    static std::uint64_t Arrowheads(const Entity& entity) noexcept {
        if (entity.kind == Kind::kDimension) return 2;
        if (entity.kind == Kind::kLeader) return 1;
        if (entity.kind == Kind::kMultileader) return Add(entity.leaderLines, 1);
        return 0;
    }
    static bool DrawsArrowheads(const Entity& entity) noexcept { return Arrowheads(entity) > 0; }

    // The arrowhead (and multileader content) blocks an entity draws, into a node.
    void AddArrowheads(std::uint32_t node, const Entity& entity) {
        const std::uint64_t times = Arrowheads(entity);
        if (times == 0) return;
        if (entity.kind != Kind::kMultileader) AddEdge(node, kStyles, times);
        for (const std::string_view handle : entity.handles) Refer(node, true, handle, times);
    }

    void AddEdge(std::uint32_t from, std::uint32_t to, std::uint64_t times) {
        nodes_[from].edges.push_back({to, times});
    }

    void Refer(std::uint32_t from, bool byHandle, std::string_view key, std::uint64_t times) {
        if (!byHandle || !key.empty()) references_.push_back({from, byHandle, key, times});
    }

    // The references become edges to the blocks they name; a name or handle no block has draws
    // nothing.
    void Resolve() {
        for (const Reference& reference : references_) {
            const auto& nodes = reference.byHandle ? handles_ : names_;
            const auto it = nodes.find(reference.key);
            if (it != nodes.end()) AddEdge(reference.from, it->second, reference.times);
        }
        references_ = {};
    }

    // The points a node's insertions add; `level` counts the blocks above its entities.
    std::uint64_t Insertions(std::uint32_t index, int level) {
        std::uint64_t total = nodes_[index].copies;
        int height = 0;
        for (std::size_t i = 0; i < nodes_[index].edges.size() && verdict_ == ExpansionVerdict::kWithinLimits; ++i) {
            const Edge edge = nodes_[index].edges[i];
            total = Add(total, Times(edge.times, Expand(edge.target, level)));
            height = std::max(height, nodes_[edge.target].height);
        }
        nodes_[index].height = height + (nodes_[index].block ? 1 : 0);
        return total;
    }

    // The points a node's entities make written out in full, each insertion expanded.
    std::uint64_t Expand(std::uint32_t index, int level) {
        const Node& node = nodes_[index];
        if (node.state == Node::State::kOpen) verdict_ = ExpansionVerdict::kInsertsItself;
        if (node.state == Node::State::kDone && level + node.height > kMaxBlockNesting)
            verdict_ = ExpansionVerdict::kNestedTooDeep;
        if (node.state != Node::State::kNew) return node.expanded;
        const int inner = level + (node.block ? 1 : 0);
        if (inner > kMaxBlockNesting) {
            verdict_ = ExpansionVerdict::kNestedTooDeep;
            return 0;
        }
        nodes_[index].state = Node::State::kOpen;
        const std::uint64_t insertions = Insertions(index, inner);
        Node& done = nodes_[index];
        done.expanded = Add(done.own, insertions);
        done.state = Node::State::kDone;
        return done.expanded;
    }

    DxfGroupReader reader_;
    DxfGroup group_;
    bool have_ = false;
    std::vector<Node> nodes_;
    std::unordered_map<std::string_view, std::uint32_t> names_;
    std::unordered_map<std::string_view, std::uint32_t> handles_;
    std::vector<Reference> references_;
    ExpansionVerdict verdict_ = ExpansionVerdict::kWithinLimits;
};

}  // namespace

DrawingExpansion MeasureDrawingExpansion(std::string_view drawing) { return Measure(drawing).Run(); }

}  // namespace Tavrik::Standin
