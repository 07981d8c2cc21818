// The cache of rendered tiles: the pixels the per-tile pass drew, kept so that a frame redraws
// only the tiles it has not drawn before at the same zoom level.
//
// Tiles are grouped by zoom level (the group key holds the world's width in pixels in its high
// half) and known within a group by column and row. A tile is plain (the pass drew nothing, or
// it is uniformly the display background), one colour, or stored pixels kept in the smallest of
// raw, the tile palette stream, LZ4 of the raw pixels and LZ4 of the palette stream. Memory is
// bounded by entry budgets derived from a 512 MiB allowance; eviction takes whole containers of
// the groups farthest in zoom from the current one first and never a tile of the frame being
// drawn.
//
// The last few stored tiles fetched are kept decoded as well, as images: a frame fetches each of
// its tiles twice (to compose it, then to rebuild the chart picture) and a pan keeps most of
// them, so the frame renderer mostly draws a kept image instead of decompressing a tile.
//
// The stored tiles a pan is about to show can be decoded ahead (DecodeAhead), on a thread of their
// own, into decoded images the frame being drawn does not use; a fetch of one waits for them.
//
// A tile the frame renderer has just drawn can be held (Hold): kept decoded at once and coded
// later (EncodeHeld), so that a frame of new tiles (the first after a change of scale) reaches
// the screen without waiting for their coding. A held tile counts as stored; it is coded before
// its decoded image is reused or its group loses its stored tiles.
//
// The cache owns its groups, their entries and its scratch buffer. Only the render thread uses
// it, except that the redraw bracket clears it while the render thread is paused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "portrayal/tiles/tile_decode_ahead.h"
#include "portrayal/tiles/tile_palette_codec.h"
#include "ui/canvas/canvas_types.h"
#include "ui/canvas/image.h"

namespace Tavrik {

// Kinds of cached tile, as Fetch and Group::Find report them.
inline constexpr int kTileAbsent = 0;
inline constexpr int kTilePlain = 1;
inline constexpr int kTileOneColour = 2;
inline constexpr int kTileStored = 3;

// The bytes of one stored tile and how they are coded.
struct TileBlob {
    // Encodings.
    static constexpr std::uint32_t kRaw = 0;
    static constexpr std::uint32_t kPalette = 1;
    static constexpr std::uint32_t kLz4Raw = 2;
    static constexpr std::uint32_t kLz4Palette = 3;

    std::uint32_t sizeAndCode = 0;  // byte count × 4 + encoding
    std::unique_ptr<std::uint8_t[]> bytes;

    std::uint32_t Size() const noexcept { return sizeAndCode >> 2; }
    std::uint32_t Code() const noexcept { return sizeAndCode & 3; }
};

class RenderTileCache {
public:
    // The memory allowance behind the entry budgets.
    static constexpr double kAllowanceBytes = 536870912.0;
    // Budgets of one-colour and plain entries: a map entry each, so many more fit.
    static constexpr std::int32_t kOneColourBudget = 2048;
    static constexpr std::int32_t kPlainBudget = 8192;
    // Tile edges the cache accepts: up to 4096 pixels, 64 MiB of pixels.
    static constexpr std::int64_t kMaxTilePixels = 16777216;

    // The tiles of one zoom level; each container is made on first use.
    struct Group {
        std::unique_ptr<std::map<std::uint64_t, TileBlob>> stored;
        std::unique_ptr<std::map<std::uint64_t, Rgba>> colours;
        std::unique_ptr<std::set<std::uint64_t>> plains;

        // kTileStored with the blob, kTileOneColour with the colour, kTilePlain, or kTileAbsent.
        int Find(std::uint64_t tile, const TileBlob** blob, Rgba* colour) const;
        bool IsEmpty() const noexcept;
    };

    // The walk of one eviction kind through the groups: a front position from the smallest key
    // and a back position from the largest.
    struct VictimWalk {
        std::vector<std::pair<std::uint64_t, Group*>> groups;  // ascending keys
        std::ptrdiff_t front = 0;
        std::ptrdiff_t back = -1;
    };

    RenderTileCache() = default;
    RenderTileCache(const RenderTileCache&) = delete;
    RenderTileCache& operator=(const RenderTileCache&) = delete;

    // Before the tiles of a full frame: a new tile size empties the cache and its buffer, a new
    // background colour empties it; a cache without buffer takes the tile format (1 to 4096
    // pixels) and allocates one. False when the size is refused or the buffer cannot be had.
    bool Configure(std::int32_t tileSize, Rgba background);

    // The group of a key; with `create`, made when absent. Null when absent or not made.
    Group* GetGroup(std::uint64_t groupKey, bool create);
    // Fills `pixels` (stride × height bytes) from the cache and returns the kind: absent for a
    // null group, an unconfigured cache, an unknown key or an entry that does not decode (which
    // is then erased); plain leaves the buffer untouched.
    int Fetch(Group* group, std::uint64_t tile, std::uint8_t* pixels);
    // As Fetch, except that a stored tile is not copied into `pixels`: `decoded` receives the
    // image the cache keeps it decoded in, valid until the cache next changes or fetches another
    // tile. Null for the other kinds, and when no image can be had (then `pixels` holds the tile).
    int FetchForDrawing(Group* group, std::uint64_t tile, std::uint8_t* pixels, const Image*& decoded);
    // Whether the tile is known to be opaque over `part` (tile pixels, right and bottom
    // exclusive): a one-colour tile of an opaque colour, or a stored tile kept decoded (or decoded
    // ahead by now) whose blocks under the part are. False for the other kinds and for stored
    // tiles not decoded, which are not decoded for the answer.
    bool CoversOpaque(const Group* group, std::uint64_t tile, const IntRect& part);
    // Stores a drawn tile's pixels (which serve as scratch and are overwritten). False for a null
    // group, an unconfigured cache, a failed allocation or a key already in the container chosen.
    bool Insert(Group* group, std::uint64_t tile, std::uint8_t* pixels);
    // Keeps a drawn tile decoded by exchanging `drawn` (a tile-sized image) with the image of
    // the least recently fetched decoded tile, whose old pixels `drawn` receives; the tile is
    // stored coded at the next EncodeHeld. False, changing nothing, for a null group, an
    // unconfigured cache, a key the group holds already, an image of another size, or when no
    // decoded image has been made yet (then Insert stores the tile at once).
    bool Hold(Group* group, std::uint64_t tile, Image& drawn);
    // Codes the held tiles into their containers, as Insert would have.
    void EncodeHeld();
    // Makes the images that stored tiles are kept decoded in, up to kDecodedTiles, ahead of the
    // frames that would make each as they first decode a tile into it: the first writes to a new
    // image cost such a frame more than the decoding (some 7 ms against 1 ms for a 1024-pixel
    // tile). Makes the thread and room of the decoding ahead too. Nothing for an unconfigured
    // cache.
    void MakeDecodedImages();
    // Starts decoding, on a thread of its own, the stored tiles of `tiles` in `group` that are
    // not kept decoded, into the images of decoded tiles other than those of `keep` (the tiles of
    // the frame drawn) or new ones while fewer than kDecodedTiles are made; they are kept decoded
    // from the next fetch on. Nothing while an earlier decoding runs.
    void DecodeAhead(Group* group, const std::vector<std::uint64_t>& tiles, const std::vector<std::uint64_t>& keep);
    // Records the tile as plain; true when it was new.
    bool AddPlain(Group* group, std::uint64_t tile);
    // Removes the key from the first container that holds it (stored, one-colour, plain).
    void Erase(Group& group, std::uint64_t tile);
    // Evicts until the three counts are within budget, keeping the tiles of `frameTiles` in the
    // group `currentGroup`.
    void Trim(std::uint64_t currentGroup, const std::vector<std::uint64_t>& frameTiles);
    // Frees every group; the tile format, buffer and background stay.
    void Clear() noexcept;

    // The next group to lose its container of `kind`, or null; `victimKey` receives its key.
    static Group* PickVictim(VictimWalk& walk, int kind, std::uint64_t currentGroup, std::uint64_t& victimKey);

    // Stored tiles kept decoded: the tiles of a frame on a large screen.
    static constexpr std::size_t kDecodedTiles = 12;

    // Stored entries allowed for tiles of this many bytes: the allowance over 0.75 of a tile.
    static std::int32_t StoredBudget(std::int64_t tileBytes) noexcept;

    bool IsConfigured() const noexcept { return scratch_ != nullptr; }
    // Whether MakeDecodedImages (or a fetch or decoding ahead) has made any decoded image yet.
    bool HasDecodedImages() const noexcept { return !decoded_.empty() || decodeAhead_.Images() > 0; }
    std::int32_t TileSize() const noexcept { return codec_.width; }
    std::int32_t TileBytes() const noexcept { return codec_.ImageBytes(); }
    std::int32_t StoredCount() const noexcept { return storedCount_; }
    std::int32_t OneColourCount() const noexcept { return oneColourCount_; }
    std::int32_t PlainCount() const noexcept { return plainCount_; }
    std::size_t GroupCount() const noexcept { return groups_.size(); }
    // The bytes of the coded tiles stored, and of the decoded tiles' images.
    std::size_t StoredBytes() const noexcept;
    std::size_t DecodedBytes() const noexcept;
    Rgba Background() const noexcept { return background_; }

private:
    // A stored tile's pixels as last fetched, or a held tile's; a null group marks a forgotten
    // entry. A held entry's stored blob is empty until the tile is coded.
    struct DecodedTile {
        Group* group = nullptr;
        std::uint64_t tile = 0;
        std::unique_ptr<Image> image;
        bool held = false;
        // Scanned whenever the image receives the tile's pixels.
        TileOpacity opacity;
    };

    bool Decode(const TileBlob& blob, std::uint8_t* pixels);
    // Keeps the tiles decoded ahead as decoded tiles, when their decoding has ended or (with
    // `wait`) once it has; images whose tiles changed meanwhile are kept as forgotten entries.
    void TakeDecodedAhead(bool wait);
    // Whether `tile` of `group` is among the decoded tiles.
    bool KeepsDecoded(const Group* group, std::uint64_t tile) const noexcept;
    // The image of a decoded entry that is neither held nor one of `keep` in `group`, taken out
    // of the entries, or a new one while fewer than kDecodedTiles are made (counting `taken`
    // images taken out already); null when none.
    std::unique_ptr<Image> SpareDecodedImage(const Group* group, const std::set<std::uint64_t>& keep,
                                             std::size_t taken);
    // Codes `pixels` into the container that suits them; `spare` is a tile's bytes of room,
    // which may be `pixels` themselves when they need not survive.
    bool Encode(Group& group, std::uint64_t tile, const std::uint8_t* pixels, std::uint8_t* spare);
    // Codes a held entry's tile in place of its empty blob; the entry stays, no longer held.
    void EncodeHeldEntry(DecodedTile& entry);
    // The least recently fetched (or a forgotten) entry, first in line and forgotten, its held
    // tile coded first; with `mayMake`, a new entry while fewer than kDecodedTiles are kept. Null
    // when none can be had.
    DecodedTile* ReuseDecodedEntry(bool mayMake);
    // The stored tile's decoded image, decoded now into the least recently fetched entry when it
    // is not among them. Null when no image can be had, or (with `undecodable`) when the blob does
    // not decode.
    const Image* DecodedImage(Group& group, std::uint64_t tile, const TileBlob& blob, bool& undecodable);
    // Forgets the decoded tiles that `match` picks; their images stay for later tiles.
    template <typename Match>
    void ForgetDecoded(Match match) noexcept;
    bool Store(Group& group, std::uint64_t tile, std::uint32_t code, const std::uint8_t* bytes, std::size_t size);
    std::int32_t EvictKind(Group& group, int kind, bool wholeContainer, const std::set<std::uint64_t>& keep);

    std::map<std::uint64_t, std::unique_ptr<Group>> groups_;
    TilePaletteCodec codec_;
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t scratchSize_ = 0;
    // A tile's bytes of room for coding held tiles, whose pixels must survive; made on first use.
    std::unique_ptr<std::uint8_t[]> spare_;
    std::int32_t storedCount_ = 0;
    std::int32_t oneColourCount_ = 0;
    std::int32_t plainCount_ = 0;
    Rgba background_;
    std::vector<DecodedTile> decoded_;  // most recently fetched first, forgotten ones last
    // Counts the changes that may free a stored tile's bytes or its group: a decoding ahead
    // started before one is not kept. Each waits for the decoding, which reads the bytes.
    std::uint64_t removals_ = 0;
    // Last, so that it ends its decoding before the tiles' bytes go.
    TileDecodeAhead decodeAhead_;
};

// The render thread's cache: made by the engine start, deleted by its shut-down; null outside.
extern RenderTileCache* g_renderTileCache;

}  // namespace Tavrik
