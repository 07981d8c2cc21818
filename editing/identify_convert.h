// What converting an identified chart object into corrections writes: the vertex lists of the
// corrections made from one object. A correction holds one run of vertices, so an object of
// several parts never becomes one flattened list (which would join the parts with false edges).
#pragma once

#include <vector>

#include "core/int_geometry.h"
#include "editing/identify_hit.h"

// The messages of the conversion.
inline constexpr char kChooseSymbol[] = "请选择一个符号！";
inline constexpr char kChooseLineStyle[] = "请选择一个线型！";
inline constexpr char kChooseAreaStyle[] = "请选择一个面样式！";
inline constexpr char kConvertedToObjects[] = "转为物标成功！";
inline constexpr char kAddPointFailed[] = "添加点失败！";
inline constexpr char kAddLineFailed[] = "添加线失败！";
inline constexpr char kAddAreaFailed[] = "添加面失败！";

// A point: its first point ((0, 0) when it has none). A line: one list per part. An area: its
// outer ring (the first); its holes cannot be kept by a correction and are left out. Nothing for
// another kind.
std::vector<std::vector<Tavrik::IntPoint>> CorrectionVertexLists(const IdentifyHit& hit);
