// A copy of a geometry buffer's points and parts, sized in one step.
#pragma once

#include "core/geometry_buffer.h"

void CopyGeometry(const Tavrik::GeometryI& from, Tavrik::GeometryI& to);
