// Owners of shapelib's handles: an open ".shp" with its ".shx", an open ".dbf" table and a read
// shape, each closed or freed when its owner goes.
#pragma once

#include <shapefil.h>

#include <memory>

namespace Tavrik {

struct ShapeCloser {
    void operator()(SHPInfo* handle) const noexcept { SHPClose(handle); }
};
struct TableCloser {
    void operator()(DBFInfo* handle) const noexcept { DBFClose(handle); }
};
struct ShapeDestroyer {
    void operator()(SHPObject* shape) const noexcept { SHPDestroyObject(shape); }
};
using ShapeFile = std::unique_ptr<SHPInfo, ShapeCloser>;
using AttributeTable = std::unique_ptr<DBFInfo, TableCloser>;
using Shape = std::unique_ptr<SHPObject, ShapeDestroyer>;

}  // namespace Tavrik
