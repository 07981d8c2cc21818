// Whether a downloaded tile body is a whole image, judged without decoding its pixels.
//
// A tile download runs this on its worker for every 200 reply, so it must cost far less than the
// transfer: decoding a 256 x 256 PNG costs about a millisecond of inflating and unfiltering,
// several times the loopback transfer of its bytes. PNG and JPEG, what tile services send, are
// judged by their structure: a PNG's chunks must each pass their CRC, begin with the header and
// end with the end chunk; a JPEG must open with its start marker and close with its end marker.
// A body that is neither, or fails that test, is decoded in full and judged by the decoder, so
// only a body that passes is judged differently than by decoding: one whose compressed stream was
// damaged before its checksums were made, which the drawing that meets it drops from the cache.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tavrik {

bool IsWholeTileImage(const std::uint8_t* bytes, std::size_t count);

}  // namespace Tavrik
