// The rows and query boxes of the feature-store measurements, shared by the in-process benchmark
// (feature_store_bench) and the whole-process program (feature_rows_run): 100,000 line features
// of four points from a fixed seed, and 2 km query boxes.
#pragma once

#include "core/shape_ref.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Tavrik::Bench {

inline constexpr std::int32_t kFeatures = 100000;
inline constexpr std::int32_t kPointsPerFeature = 4;
// Features lie in a square of 100 km (stored units are centimetres); each spans up to 500 m.
inline constexpr std::int32_t kAreaSide = 10000000;
inline constexpr std::int32_t kFeatureSpan = 50000;
// Query boxes of 2 km, as a harbour-scale view asks for.
inline constexpr std::int32_t kQuerySide = 200000;
inline constexpr std::uint32_t kSeed = 20261212;

// The features of every run, made once from a fixed seed.
inline const std::vector<std::vector<IntPoint>>& Features()
{
    static const std::vector<std::vector<IntPoint>> features = [] {
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<std::int32_t> origin(0, kAreaSide);
        std::uniform_int_distribution<std::int32_t> step(-kFeatureSpan / 3, kFeatureSpan / 3);
        std::vector<std::vector<IntPoint>> all(kFeatures);
        for (std::vector<IntPoint>& line : all) {
            IntPoint p{origin(random), origin(random)};
            for (std::int32_t i = 0; i < kPointsPerFeature; ++i) {
                line.push_back(p);
                p = {p.x + step(random), p.y + step(random)};
            }
        }
        return all;
    }();
    return features;
}

inline ShapeRef LineOf(const std::vector<IntPoint>& line)
{
    return ShapeRef{kShapeLines, static_cast<std::int32_t>(line.size()), 0, nullptr, line.data()};
}

inline FieldSet BenchFields()
{
    FieldSet fields;
    fields.Add("Seq", kFieldInt32);
    fields.Add("Name", kFieldText);
    return fields;
}

inline std::vector<IntRect> QueryBoxes()
{
    std::mt19937 random(kSeed + 1);
    std::uniform_int_distribution<std::int32_t> origin(0, kAreaSide - kQuerySide);
    std::vector<IntRect> boxes(256);
    for (IntRect& box : boxes) {
        box.minX = origin(random);
        box.minY = origin(random);
        box.maxX = box.minX + kQuerySide;
        box.maxY = box.minY + kQuerySide;
    }
    return boxes;
}

// The statements the plain-SQLite peers use: the same columns and R*Tree rows as the layer.
inline constexpr const char* kPlainInsertRow =
    "INSERT INTO `Lines` (TAVRIK_ID,TAVRIK_GE,`Seq`,`Name`) VALUES (NULL,?,?,?)";
inline constexpr const char* kPlainInsertIndex = "INSERT INTO `Lines_RTREE` VALUES (?,?,?,?,?)";
inline constexpr const char* kPlainBoxQuery =
    "SELECT TAVRIK_ID,TAVRIK_GE FROM `Lines`,`Lines_RTREE` WHERE "
    "(`Lines`.TAVRIK_ID=`Lines_RTREE`.TAVRIK_RD) AND (TAVRIK_X1<=? AND "
    "TAVRIK_X2>=? AND TAVRIK_Y1<=? AND TAVRIK_Y2>=?)";

// Every feature through the layer's row buffer, in one transaction.
inline bool InsertThroughLayer(DataSource& store, DataLayer* layer)
{
    if (!store.Begin())
        return false;
    TransactionGuard guard(&store);
    const auto& features = Features();
    for (std::int32_t i = 0; i < kFeatures; ++i) {
        layer->BeginInsert();
        layer->SetInt(0, i);
        layer->SetText(1, "feature");
        layer->SetGeometry(LineOf(features[static_cast<std::size_t>(i)]));
        if (layer->WriteRow() < 1)
            return false;
    }
    guard.committed = true;
    return store.Commit();
}

// The same rows through InsertRows, which packs the R*Tree of the new layer in one pass.
inline bool InsertTogetherThroughLayer(DataSource& store, DataLayer* layer)
{
    if (!store.Begin())
        return false;
    TransactionGuard guard(&store);
    const auto& features = Features();
    const bool written = layer->InsertRows(features.size(), [&](std::size_t i) {
        return layer->SetInt(0, static_cast<std::int32_t>(i)) && layer->SetText(1, "feature") &&
               layer->SetGeometry(LineOf(features[i]));
    });
    guard.committed = written;
    return written && store.Commit();
}

// The same rows, blobs and R*Tree rows with two prepared statements, in one transaction.
inline bool InsertPlain(sqlite3* db)
{
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* index = nullptr;
    bool ok = sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kPlainInsertRow, -1, &row, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, kPlainInsertIndex, -1, &index, nullptr) == SQLITE_OK;
    std::vector<std::uint8_t> blob;
    const auto& features = Features();
    for (std::int32_t i = 0; ok && i < kFeatures; ++i) {
        const ShapeRef shape = LineOf(features[static_cast<std::size_t>(i)]);
        blob.clear();
        shape.Serialize(blob);
        sqlite3_bind_blob(row, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        sqlite3_bind_int(row, 2, i);
        sqlite3_bind_text(row, 3, "feature", -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(row) == SQLITE_DONE;
        sqlite3_reset(row);
        const IntRect box = shape.Bounds();
        sqlite3_bind_int64(index, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_int(index, 2, box.minX);
        sqlite3_bind_int(index, 3, box.maxX);
        sqlite3_bind_int(index, 4, box.minY);
        sqlite3_bind_int(index, 5, box.maxY);
        ok = ok && sqlite3_step(index) == SQLITE_DONE;
        sqlite3_reset(index);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(index);
    return sqlite3_exec(db, ok ? "commit" : "rollback", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

// One box query through a cursor, every row's shape read; the number of rows.
inline std::int64_t QueryThroughCursor(DataLayer& layer, QueryCursor& cursor, const IntRect& box)
{
    QueryFilter filter;
    filter.mode = kQueryBox;
    filter.box = box;
    layer.Select(filter, cursor, nullptr, true, false);
    std::int64_t rows = 0;
    while (cursor.Next()) {
        ShapeRef shape;
        cursor.CurrentShape(shape);
        rows += shape.pointCount > 0 ? 1 : 0;
    }
    return rows;
}

// The same query with the plain join statement `query` (kPlainBoxQuery), every row's blob read.
inline std::int64_t QueryPlain(sqlite3_stmt* query, const IntRect& box)
{
    sqlite3_bind_int(query, 1, box.maxX);
    sqlite3_bind_int(query, 2, box.minX);
    sqlite3_bind_int(query, 3, box.maxY);
    sqlite3_bind_int(query, 4, box.minY);
    std::int64_t rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW)
        rows += sqlite3_column_blob(query, 1) != nullptr ? 1 : 0;
    sqlite3_reset(query);
    return rows;
}

}  // namespace Tavrik::Bench
