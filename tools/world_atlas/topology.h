// A world-atlas TopoJSON topology: shared arcs, and named objects whose polygons list the arcs of
// their rings. The reader decodes the arcs once and hands out polygons and per-feature names, in
// degrees.
//
// The files are the pinned, hash-checked package the set-up script fetches; a file that is not a
// topology of this form is refused (false), never half-read.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Tavrik::WorldAtlas {

struct Point {
    double x = 0;  // longitude, degrees
    double y = 0;  // latitude, degrees
};
using Ring = std::vector<Point>;

// An outer ring and its holes, in the file's order.
struct Polygon {
    std::vector<Ring> rings;
};

// One geometry of an object: its "name" property (empty without one) and its polygons.
struct Feature {
    std::string name;
    std::vector<Polygon> polygons;
};

class Topology {
public:
    Topology();
    ~Topology();

    // Reads and decodes the file; false when it cannot be read or is no topology.
    bool Load(const std::string& path);

    // The polygon features of the object, in the file's order; false when the object is missing
    // or malformed.
    bool ReadFeatures(const std::string& object, std::vector<Feature>& features) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

}  // namespace Tavrik::WorldAtlas
