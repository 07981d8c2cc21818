// Making a web map's mosaic: its tiles' pictures, decoded once and kept, composed into one image
// at the tiles' own size, and that image scaled once to its size on screen. The render thread
// composes the mosaic a draw needs; a worker thread composes the next one ahead (`MosaicAhead`).
#pragma once

#include <cstddef>

#include "core/int_geometry.h"
#include "net/web_map_mosaic.h"

namespace Tavrik {

class WebMap;

// The pixels of the mosaic of `area`, at the top left of its image.
IntPoint MosaicPixels(const WebMapDef& def, const MosaicArea& area) noexcept;

// Composes the cached tiles of `area` into `image` (the mosaic's own, or one to scale from) and
// notes in `mosaic` what it shows and the tiles to download, keeping up to `decodedCapacity`
// decoded pictures. With `abortable`, a frame aborted meanwhile ends it; false then, or when no
// image can be had, leaving `mosaic` invalid.
bool ComposeMosaic(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, Image& image,
                   std::size_t decodedCapacity, bool abortable);

// Composes the cached tiles of `area` scaled to `shown`, their size on screen, straight into
// `mosaic.scaled` (as ScaleMosaic of the composed tiles would show them, pixel for pixel), and
// notes in `mosaic` what it shows and the tiles to download, as ComposeMosaic does. The tiles are
// composed a strip of rows at a time, on up to four threads, so that they never take the
// memory of the whole mosaic at their own size. False when the mosaic would be magnified
// (KeepsScaledCopy), no image can be had, or, with `abortable`, a frame was aborted meanwhile;
// `mosaic` is then invalid.
bool ComposeScaledMosaic(WebMap& map, const MosaicArea& area, WebMapMosaic& mosaic, const IntPoint& shown,
                         std::size_t decodedCapacity, bool abortable);

// Brings `mosaic`, out of date by the tiles stored or dropped since it was made, up to the
// `changes`th change: the tiles among them that it shows, and their neighbours, are composed in
// `patch` and drawn over their place in its images, scaled copy included, and what it notes of
// them (stale, expiry) is updated. The scaled copy's pixels there are those of a scaled draw of
// the whole mosaic within the draw's fixed-point steps. It is not aborted with the frame: it is
// short, and the next frame would otherwise compose the whole mosaic again. False when the
// changed tiles are no longer known or cover much of it, or no image could be had: it is then to
// be composed again.
// With `shown`, the tiles of the mosaic outside it are not drawn yet: they are kept undrawn until a
// patch shows them, or a patch without `shown` draws them all.
bool PatchMosaic(WebMap& map, WebMapMosaic& mosaic, std::uint64_t changes, Image& patch, std::size_t decodedCapacity,
                 const MosaicArea* shown = nullptr);

// Whether a mosaic of `used` pixels shown as `shown` keeps a scaled copy (ScaleMosaic): unless it
// is magnified.
bool KeepsScaledCopy(const IntPoint& used, const IntPoint& shown) noexcept;

// The `used` pixels of the mosaic's composed image `from` scaled to `shown`, its size on screen,
// in `mosaic.scaled`, as one scaled draw of the mosaic would show them there; made once per mosaic and size. False when the
// mosaic is magnified (beyond the service's top level), where a scaled copy would be larger than
// the mosaic itself and is drawn scaled each time instead, or when no image can be had.
bool ScaleMosaic(WebMapMosaic& mosaic, const Image& from, const IntPoint& used, const IntPoint& shown);

}  // namespace Tavrik
