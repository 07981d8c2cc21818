// Auxiliary charts built for tests: stores of named point, line and area layers with a Depth
// field, and read-backs of their layers' rows.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/shape_ref.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

namespace Tavrik::test {

// One feature: its points (one for a point layer) and its depth (NaN stores NULL).
struct TestFeature {
    std::vector<IntPoint> points;
    double depth = 0.0;
    std::vector<std::int32_t> parts = {};
};

struct TestLayer {
    std::string name;
    std::uint8_t type = kLayerPoint;
    std::vector<TestFeature> features;
};

inline TestFeature Point(std::int32_t x, std::int32_t y, double depth = 1.0) { return {{{x, y}}, depth}; }
inline TestFeature Square(std::int32_t x, std::int32_t y, std::int32_t size)
{
    return {{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}, 0.0};
}

inline std::uint8_t ShapeKindOf(std::uint8_t layerType)
{
    return layerType == kLayerPoint ? kShapePoints : layerType == kLayerLine ? kShapeLines : kShapeAreas;
}

// Replaces the store at `path` by one holding the layers, each with the field Depth.
inline void MakeAuxiliaryStore(const std::string& path, const std::vector<TestLayer>& layers)
{
    DataSource store;
    ASSERT_TRUE(store.Create(path));
    FieldSet fields;
    ASSERT_TRUE(fields.Add("Depth", kFieldDouble));
    for (const TestLayer& spec : layers) {
        DataLayer* layer = store.CreateLayer(spec.name, fields, spec.type);
        ASSERT_NE(layer, nullptr) << spec.name;
        ASSERT_TRUE(store.Begin());
        for (const TestFeature& feature : spec.features) {
            ShapeRef shape;
            shape.kind = ShapeKindOf(spec.type);
            shape.pointCount = static_cast<std::int32_t>(feature.points.size());
            shape.points = feature.points.data();
            shape.partCount = static_cast<std::int32_t>(feature.parts.size());
            shape.partSizes = feature.parts.empty() ? nullptr : feature.parts.data();
            ASSERT_TRUE(layer->BeginInsert() && layer->SetGeometry(shape));
            if (!std::isnan(feature.depth)) {
                ASSERT_TRUE(layer->SetDouble(0, feature.depth));
            }
            ASSERT_GT(layer->WriteRow(), 0);
        }
        ASSERT_TRUE(store.Commit());
    }
}

struct ReadFeature {
    std::vector<IntPoint> points;
    std::vector<std::int32_t> parts;
    bool depthNull = true;
    double depth = 0.0;
};

// The rows of the layer in id order; empty when the store or layer is missing.
inline std::vector<ReadFeature> ReadLayer(const std::string& path, const std::string& layerName)
{
    std::vector<ReadFeature> rows;
    DataSource store;
    if (!store.Open(path)) return rows;
    DataLayer* layer = store.FindLayer(layerName);
    if (layer == nullptr) return rows;
    FieldSet* fields = layer->GetFields();
    QueryFilter filter;
    filter.tail = "ORDER BY TAVRIK_ID";
    QueryCursor cursor;
    if (!layer->Select(filter, cursor, fields, true, false)) return rows;
    while (cursor.Next()) {
        ReadFeature row;
        ShapeRef shape;
        if (cursor.CurrentShape(shape)) {
            row.points.assign(shape.points, shape.points + shape.pointCount);
            if (shape.partCount > 1) row.parts.assign(shape.partSizes, shape.partSizes + shape.partCount);
        }
        const int column = cursor.FirstFieldColumn();
        if (fields != nullptr && fields->IndexOf("Depth") >= 0 && column >= 0) {
            const int depthColumn = column + fields->IndexOf("Depth");
            row.depthNull = sqlite3_column_type(cursor.Statement(), depthColumn) == SQLITE_NULL;
            row.depth = sqlite3_column_double(cursor.Statement(), depthColumn);
        }
        rows.push_back(std::move(row));
    }
    cursor.Reset();
    return rows;
}

// The names of the store's layers in registry order.
inline std::vector<std::string> LayerNames(const std::string& path)
{
    std::vector<std::string> names;
    DataSource store;
    if (!store.Open(path)) return names;
    for (std::int32_t i = 0; i < store.LayerCount(); ++i) names.push_back(store.LayerAt(i)->Name());
    return names;
}

}  // namespace Tavrik::test
