// Cell content made by hand for the writer's tests: features with their shared geometry filed
// into one R*-tree per layer key, as feature building leaves them, with leaves of the test's own.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "s57/oec_writer.h"
#include "s57/rstar.h"
#include "s57/s57_feature.h"
#include "store/geom_ext.h"

namespace TavrikTest {

// A leaf that carries the feature it stands for, so the writer can get back from a tree entry to
// its feature. It borrows the feature, which must outlive the tree.
class OecTestLeaf final : public Tavrik::RStar::Node {
public:
    OecTestLeaf(const Tavrik::S57Feature& leafFeature, int32_t index, const Tavrik::IntRect& bounds)
        : Node(Tavrik::RStar::kLeaf, 2, 8), feature(&leafFeature), sounding(index)
    {
        // Node boxes are stored per axis as a minimum and maximum pair, x in box[0] and y in
        // box[1], so the corners of the rectangle are regrouped here.
        box[0] = {bounds.minX, bounds.maxX};
        box[1] = {bounds.minY, bounds.maxY};
    }
    const Tavrik::S57Feature* feature;
    // Index of the sounding within its set, or -1 when the leaf stands for the whole feature.
    int32_t sounding;
};

using Attributes = std::vector<std::pair<int32_t, std::string>>;

class OecCellFixture {
public:
    // The layer key of the features added next: rule positions and SCAMIN.
    void SetRules(int32_t ruleA, int32_t ruleB, int32_t scamin = 0)
    {
        // The values stay in force until the next call, and a call with two arguments puts scamin
        // back to 0. Insert reads them when a feature is added, so features filed earlier keep
        // their layer.
        ruleA_ = ruleA;
        ruleB_ = ruleB;
        scamin_ = scamin;
    }

    Tavrik::EdgeGeom& Edge(const std::vector<Tavrik::IntPoint>& points, uint8_t quapos = 0)
    {
        // The edge lives on the heap, so the returned reference stays valid as more edges are
        // added and several features can share it.
        auto& edge = *edges_.emplace_back(std::make_unique<Tavrik::EdgeGeom>());
        edge.points = points;
        edge.quapos = quapos;
        // Must follow the points assignment. A test that changes the points later has to call it
        // again.
        edge.ComputeBounds();
        return edge;
    }

    Tavrik::S57FeatureP& AddPoint(int32_t objl, int32_t x, int32_t y, const Attributes& attributes = {},
                                  uint8_t quapos = 0)
    {
        auto& point = *points_.emplace_back(std::make_unique<Tavrik::PointGeom>());
        point.x = x;
        point.y = y;
        point.quapos = quapos;
        auto& feature = Adopt(std::make_unique<Tavrik::S57FeatureP>(), objl, 1, attributes);
        feature.point = &point;
        // A point's box has no extent: (5, 7) is filed as 5, 7, 5, 7. The layer key is read from
        // the feature now, so changing its objl, prim or grup afterwards does not move it to
        // another layer.
        Insert(feature, -1, {x, y, x, y});
        return feature;
    }

    Tavrik::S57FeatureS& AddSoundings(const std::vector<Tavrik::SoundingPoint>& soundings, uint8_t quapos = 0)
    {
        auto& set = *soundingSets_.emplace_back(std::make_unique<Tavrik::SoundingGeom>());
        set.soundings = soundings;
        set.quapos = quapos;
        auto& feature = Adopt(std::make_unique<Tavrik::S57FeatureS>(), 129, 1, {});
        feature.soundings = &set;
        // Files one leaf per sounding, each pointing at the same feature: three soundings give
        // leaves 0, 1 and 2. An empty list files nothing, so the feature then appears in no layer.
        for (int32_t i = 0; i < set.Count(); ++i) {
            const auto& s = set.soundings[static_cast<size_t>(i)];
            Insert(feature, i, {s.x, s.y, s.x, s.y});
        }
        return feature;
    }

    Tavrik::S57FeatureL& AddLine(int32_t objl, const std::vector<const Tavrik::EdgeGeom*>& edges,
                                 const std::vector<uint8_t>& ornt = {}, const std::vector<uint8_t>& mask = {},
                                 const Attributes& attributes = {})
    {
        auto& feature = Adopt(std::make_unique<Tavrik::S57FeatureL>(), objl, 2, attributes);
        // Fill has to come before Insert, because it computes the bounds under which the leaf is
        // filed.
        Fill(feature, edges, ornt, mask);
        Insert(feature, -1, feature.bounds);
        return feature;
    }

    Tavrik::S57FeatureA& AddArea(int32_t objl, const std::vector<const Tavrik::EdgeGeom*>& edges,
                                 const std::vector<int32_t>& ringEdgeCounts, const std::vector<uint8_t>& ornt = {},
                                 const std::vector<uint8_t>& usag = {}, const Attributes& attributes = {})
    {
        auto& feature = Adopt(std::make_unique<Tavrik::S57FeatureA>(), objl, 3, attributes);
        Fill(feature, edges, ornt, {});
        feature.usag = usag;
        // Counts the edges of each ring in the order of the edge list, so {3, 1} splits four edges
        // into a ring of three and a ring of one. The sum is not checked here.
        feature.ringEdgeCounts = ringEdgeCounts;
        Insert(feature, -1, feature.bounds);
        return feature;
    }

    Tavrik::S57FeatureN& AddPlain(int32_t objl, const Attributes& attributes = {})
    {
        auto& feature = Adopt(std::make_unique<Tavrik::S57FeatureN>(), objl, 255, attributes);
        // Has no geometry to index, so it goes to the plain list instead of a tree, and SetRules
        // has no effect on it.
        plain_.push_back(&feature);
        return feature;
    }

    void SetGeomExt(const Tavrik::S57Feature& feature, std::unique_ptr<Tavrik::GeomExtRecord> record)
    {
        // Keyed by address, so pass the very reference an Add method returned. A second record for
        // the same feature replaces the first.
        geomExt_[&feature] = std::move(record);
    }

    Tavrik::OecCellContent Content() const
    {
        // The result points into this fixture through trees, callbacks and rule block, so it must
        // not outlive it. Layers come out in KeyLess order, whatever order the features were added
        // in.
        Tavrik::OecCellContent content;
        for (const auto& [key, tree] : trees_) content.layers.push_back({key, tree.get()});
        content.leafFeature = [](const Tavrik::RStar::Node& leaf) {
            // The cast holds because Insert files nothing but OecTestLeaf objects.
            const auto& testLeaf = static_cast<const OecTestLeaf&>(leaf);
            return Tavrik::OecLeafRef{testLeaf.feature, testLeaf.sounding};
        };
        content.geomExt = [this](const Tavrik::S57Feature& feature) -> const Tavrik::GeomExtRecord* {
            const auto found = geomExt_.find(&feature);
            return found != geomExt_.end() ? found->second.get() : nullptr;
        };
        content.plainFeatures = plain_;
        content.ruleBlock = &ruleBlock;
        content.header = header;
        content.sphere = sphere;
        content.dictionary = dictionary;
        return content;
    }

    bool Write(const std::string& path) const { return Tavrik::WriteOecCell(Content(), path); }

    std::vector<uint8_t> ruleBlock;
    Tavrik::OECFile::HeaderInfo header;
    uint8_t sphere = 0;
    const Tavrik::S57Dictionary* dictionary = nullptr;

private:
    template <typename Feature>
    Feature& Adopt(std::unique_ptr<Feature> owned, int32_t objl, uint8_t prim, const Attributes& attributes)
    {
        Feature& feature = *owned;
        feature.objl = objl;
        feature.prim = prim;
        feature.grup = 2;
        // Numbered from the count before this feature is stored: the first gets 1, the third 3,
        // plain features included. This keeps the names distinct within one fixture.
        feature.lnam = Tavrik::MakeLnam(static_cast<uint32_t>(features_.size() + 1), 1, 550);
        for (const auto& [code, value] : attributes) feature.attributes.push_back({code, value});
        features_.push_back(std::move(owned));
        return feature;
    }

    static void Fill(Tavrik::S57FeatureL& feature, const std::vector<const Tavrik::EdgeGeom*>& edges,
                     const std::vector<uint8_t>& ornt, const std::vector<uint8_t>& mask)
    {
        feature.edges = edges;
        feature.ornt = ornt;
        feature.mask = mask;
        std::vector<Tavrik::IntPoint> all;
        // Takes the points of each edge whatever its orientation or mask. Edges (0,0)-(10,0) and
        // (10,0)-(10,5) give a box from (0,0) to (10,5).
        for (const auto* edge : edges) all.insert(all.end(), edge->points.begin(), edge->points.end());
        feature.bounds = Tavrik::BoundingRect(all);
    }

    void Insert(const Tavrik::S57Feature& feature, int32_t sounding, const Tavrik::IntRect& bounds)
    {
        Tavrik::OecDescriptor key;
        key.classCode = feature.objl;
        key.ruleA = ruleA_;
        key.ruleB = ruleB_;
        key.scamin = scamin_;
        key.prim = feature.prim;
        key.grup = feature.grup;
        auto& tree = trees_[key];
        // The lookup above leaves an empty slot for a new key, and the tree is made on first use.
        if (tree == nullptr) tree = std::make_unique<Tavrik::RStar>(2, 4, 8);
        tree->Insert(std::make_unique<OecTestLeaf>(feature, sounding, bounds));
    }

    struct KeyLess {
        bool operator()(const Tavrik::OecDescriptor& a, const Tavrik::OecDescriptor& b) const noexcept
        {
            return Tavrik::OecDescriptorLess(a, b);
        }
    };

    int32_t ruleA_ = 0;
    int32_t ruleB_ = 0;
    int32_t scamin_ = 0;
    std::deque<std::unique_ptr<Tavrik::PointGeom>> points_;
    std::deque<std::unique_ptr<Tavrik::SoundingGeom>> soundingSets_;
    std::deque<std::unique_ptr<Tavrik::EdgeGeom>> edges_;
    std::vector<std::unique_ptr<Tavrik::S57Feature>> features_;
    std::vector<const Tavrik::S57Feature*> plain_;
    std::map<const Tavrik::S57Feature*, std::unique_ptr<Tavrik::GeomExtRecord>> geomExt_;
    // Declared last and so destroyed first: the leaves go before the features they point to.
    std::map<Tavrik::OecDescriptor, std::unique_ptr<Tavrik::RStar>, KeyLess> trees_;
};

}  // namespace TavrikTest
