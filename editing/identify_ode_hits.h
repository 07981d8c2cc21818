// The objects of an auxiliary chart (.ode) under a tap: one hit per feature row near the point,
// with the row's field values as attributes. Auxiliary charts are searched on a tap only, are not
// filtered by class, and do not end the walk over the view's charts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"

namespace Tavrik {
class DataSource;
}

// The class name shown for a layer whose table name has no name piece.
inline constexpr char kUnknownLayerName[] = "未知";

// Splits at '|', trims " \t\n\v\f\r" from each piece and keeps the non-empty ones; returns how
// many there are.
std::int32_t SplitBar(const std::string& text, std::vector<std::string>& pieces);

// The class name of a layer: the part of its table name before the last '_' (the layer name
// when the table is named layer_geometry), converted from the ANSI code page; "未知" when none.
std::u16string OdeLayerClassName(const std::string& tableName);

// Appends a hit for every feature of every layer of `source` within `tolerance` (world
// centimetres) of `point`; nothing when the point lies outside the source's extent.
void CollectOdeHits(Tavrik::DataSource& source, const std::string& datasetName, const Tavrik::IntPoint& point,
                    double tolerance, std::vector<IdentifyHit>& hits);
