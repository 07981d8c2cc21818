// The sizes beyond which the GPX imports refuse a route or a vertex list instead of taking it in.
// Every route stays in memory with its legs and is drawn, listed and saved whole, so its cost
// grows with its points: a 2,000,000-point track made every later action take about 30 s and
// the program hold 2.6 GB, about 15 µs and 1.3 KB a point. The imports apply both limits while
// they read (gpx_path_reader.h), so that a file past them is never held whole either.
#pragma once

#include <cstddef>

// Way points of one route or track segment, and points of one vertex-list import. A track logged
// once a second over a 12-hour passage (43,200 points) fits. Measured in a Release build, a
// 50,000-point track imports in 0.13 s, the route list reloads in 45 ms, the route saves in 32 ms
// and the program grows by about 50 MB; all four grow in proportion to the points (200,000: 0.53 s,
// 0.24 s, 0.18 s, 240 MB).
inline constexpr std::size_t kMaxRoutePoints = 50000;
// Bytes of a route's name and of each text of a way point (its coordinates, its name and its
// "desc", the leg). Names are a line of the route list and a leg is a JSON object of three short
// values (under 100 bytes as exported): 4 KiB is far above any real one while a file cannot make
// one text hold megabytes.
inline constexpr std::size_t kMaxGpxTextBytes = 4096;
