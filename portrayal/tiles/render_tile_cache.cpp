// Storage, coding choice, lookup and eviction of rendered tiles.
#include "portrayal/tiles/render_tile_cache.h"

#include <lz4.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/rounding.h"

namespace Tavrik {
namespace {

// Keeps rendered tiles in groups, each tile as coded bytes, as one colour or as a mere mark for
// plain background. Insert codes pixels at once; Hold parks a drawn image among the decoded ones
// and leaves the coding to EncodeHeld or to the reuse of that image. FetchForDrawing prefers a
// decoded image, and DecodeAhead fills more of them beforehand. Configure must succeed first,
// since coding and decoding need scratch_. Erase, Trim and Clear wait for a decoding ahead before
// they free stored bytes, and raise removals_ so that its results count as outdated.
constexpr std::uint32_t kPixelBytes = 4;

// A one-colour tile's pixel as the cache keeps it, and back: the pixel read as a little-endian
// uint32 is A << 24 | R << 16 | G << 8 | B.
Rgba ColourOfPixel(const std::uint8_t* pixel) noexcept {
    return Rgba{pixel[2], pixel[1], pixel[0], pixel[3]};
}

void PixelOfColour(const Rgba& colour, std::uint8_t* pixel) noexcept {
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
    pixel[3] = colour.a;
}

template <typename Container>
bool Holds(const std::unique_ptr<Container>& container) noexcept {
    return container && !container->empty();
}

bool HoldsKind(const RenderTileCache::Group& group, int kind) noexcept {
    switch (kind) {
    case kTileStored:
        return Holds(group.stored);
    case kTileOneColour:
        return Holds(group.colours);
    default:
        return Holds(group.plains);
    }
}

// How far a group's zoom lies from the current one: the ratio of the larger world width to the
// smaller.
double ZoomDistance(std::uint64_t a, std::uint64_t b) noexcept {
    // The upper 32 bits of a group key are the world width. Widths 1024 and 4096 give 4 in either
    // order, equal widths give 1, and a width of 0 counts as infinitely far.
    const double wa = static_cast<double>(a >> 32);
    const double wb = static_cast<double>(b >> 32);
    const double smaller = std::min(wa, wb);
    return smaller > 0 ? std::max(wa, wb) / smaller : std::numeric_limits<double>::infinity();
}

// Removes the entries of one container not in `keep` (all of them with `everything`); returns
// how many went. An emptied container is freed.
template <typename Container, typename KeyOf>
std::int32_t Evict(std::unique_ptr<Container>& container, bool everything, const std::set<std::uint64_t>& keep,
                   KeyOf keyOf) {
    if (!container) {
        return 0;
    }
    std::int32_t removed = 0;
    if (everything) {
        removed = static_cast<std::int32_t>(container->size());
        container.reset();
        return removed;
    }
    for (auto it = container->begin(); it != container->end();) {
        if (keep.contains(keyOf(*it))) {
            ++it;
        } else {
            it = container->erase(it);
            ++removed;
        }
    }
    if (container->empty()) {
        container.reset();
    }
    return removed;
}

}  // namespace

RenderTileCache* g_renderTileCache = nullptr;

// Looks through stored tiles, then colours, then plains, and the first container that has the tile
// decides the kind. Only the output of that kind is written, so a caller must check the result
// before using `blob` or `colour`; either may be null when just the kind matters.
int RenderTileCache::Group::Find(std::uint64_t tile, const TileBlob** blob, Rgba* colour) const {
    if (stored) {
        if (auto found = stored->find(tile); found != stored->end()) {
            if (blob != nullptr) {
                *blob = &found->second;
            }
            return kTileStored;
        }
    }
    if (colours) {
        if (auto found = colours->find(tile); found != colours->end()) {
            if (colour != nullptr) {
                *colour = found->second;
            }
            return kTileOneColour;
        }
    }
    return plains && plains->contains(tile) ? kTilePlain : kTileAbsent;
}

bool RenderTileCache::Group::IsEmpty() const noexcept {
    return !Holds(stored) && !Holds(colours) && !Holds(plains);
}

// Reckons a coded tile at three quarters of its raw size: a 256 x 256 tile of 262144 bytes counts
// as 196608, and the allowance is divided by that. Without a tile size there is no limit.
std::int32_t RenderTileCache::StoredBudget(std::int64_t tileBytes) noexcept {
    if (tileBytes <= 0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return RoundHalfAway(kAllowanceBytes / (static_cast<double>(tileBytes) * 0.75));
}

// May be called again at any time: the same size and background change nothing, a new background
// drops the tiles but keeps the buffers, and a new size drops both. After a false result scratch_
// is null, which makes inserting, holding and fetching refuse their work.
bool RenderTileCache::Configure(std::int32_t tileSize, Rgba background) {
    if (scratch_ && tileSize != codec_.width) {
        // Clear runs first because it raises removals_, so the images collected next cannot be
        // taken for valid tiles.
        Clear();
        // The tiles decoded ahead come back as forgotten entries, which go with the others.
        TakeDecodedAhead(true);
        decoded_.clear();
        scratch_.reset();
        scratchSize_ = 0;
        spare_.reset();
    }
    // One-colour tiles are sorted into plain or coloured by comparing with the background, so
    // tiles sorted under the old one would now be drawn wrongly.
    if (background != background_) {
        if (scratch_) {
            Clear();
        }
        background_ = background;
    }
    if (scratch_) {
        return true;
    }
    // The product is formed in 64 bits because a side of 50000 gives 2500000000, more than a
    // 32-bit int holds.
    if (tileSize < 1 || static_cast<std::int64_t>(tileSize) * tileSize > kMaxTilePixels) {
        return false;
    }
    codec_ = TilePaletteCodec(tileSize, tileSize, kPixelBytes, tileSize * static_cast<std::int32_t>(kPixelBytes));
    // For a 256 x 256 tile this is 262144 bytes, for which LZ4 may need 262144 + 1028 + 16 =
    // 263188.
    const auto tileBytes = static_cast<std::size_t>(codec_.ImageBytes());
    // Room for LZ4's worst case of one tile, and for the palette stream of the smallest tiles.
    const std::size_t size =
        std::max<std::size_t>(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(tileBytes))), codec_.MaxStreamBytes());
    scratch_.reset(new (std::nothrow) std::uint8_t[size]);
    scratchSize_ = scratch_ ? size : 0;
    return scratch_ != nullptr;
}

// The pointer stays good while other groups come and go, because the map owns each group through a
// unique_ptr. It ends with Clear, or with a Trim that finds the group empty. Null also means that
// memory ran out.
RenderTileCache::Group* RenderTileCache::GetGroup(std::uint64_t groupKey, bool create) {
    if (auto found = groups_.find(groupKey); found != groups_.end()) {
        return found->second.get();
    }
    if (!create) {
        return nullptr;
    }
    try {
        return groups_.emplace(groupKey, std::make_unique<Group>()).first->second.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Lends scratch_ to the decoder as working memory. Encode writes its streams to the same buffer,
// so nothing coded may be waiting there when this is called.
bool RenderTileCache::Decode(const TileBlob& blob, std::uint8_t* pixels) {
    return DecodeTileBytes(codec_, blob.Code(), blob.bytes.get(), blob.Size(), scratch_.get(), scratchSize_, pixels);
}

// For callers that need the pixels in their own buffer: FetchForDrawing may answer with a kept
// image instead, which is copied out here.
int RenderTileCache::Fetch(Group* group, std::uint64_t tile, std::uint8_t* pixels) {
    const Image* decoded = nullptr;
    const int kind = FetchForDrawing(group, tile, pixels, decoded);
    ImageLock lock;
    if (decoded != nullptr && lock.Lock(const_cast<Image*>(decoded))) {
        std::memcpy(pixels, lock.Data(), static_cast<std::size_t>(codec_.ImageBytes()));
    }
    return kind;
}

// A non-null `decoded` is the tile, and `pixels` is then untouched. Otherwise `pixels` is filled
// for a stored or one-colour tile, and left as it was for a plain or absent one. The image belongs
// to the cache and may be refilled by a later fetch or hold, so it is for immediate use.
int RenderTileCache::FetchForDrawing(Group* group, std::uint64_t tile, std::uint8_t* pixels, const Image*& decoded) {
    decoded = nullptr;
    if (group == nullptr || !scratch_) {
        return kTileAbsent;
    }
    const TileBlob* blob = nullptr;
    Rgba colour;
    const int kind = group->Find(tile, &blob, &colour);
    if (kind == kTileStored) {
        bool undecodable = false;
        decoded = DecodedImage(*group, tile, *blob, undecodable);
        // Bytes that do not decode are dropped and the tile reported absent, so that it can be
        // drawn and stored anew. A null image alone is no such failure: it can mean that no image
        // was to be had, and the tile is then decoded straight into `pixels`.
        if (undecodable || (decoded == nullptr && !Decode(*blob, pixels))) {
            Erase(*group, tile);
            return kTileAbsent;
        }
    }
    if (kind == kTileOneColour) {
        std::uint8_t pixel[kPixelBytes];
        PixelOfColour(colour, pixel);
        // A stream of exactly one pixel stands for a tile filled with it, the same form Encode
        // recognises by its length.
        codec_.Decode(pixel, kPixelBytes, pixels);
    }
    return kind;
}

// Returns the tile's kept image, or decodes it into the least recently used one. `blob` stays
// valid even if that reuse codes a held tile into the same group, because map nodes do not move. A
// held tile has no bytes yet, but it is found among the kept images before any decoding is tried.
const Image* RenderTileCache::DecodedImage(Group& group, std::uint64_t tile, const TileBlob& blob,
                                           bool& undecodable) {
    // A tile being decoded ahead is waited for rather than decoded twice.
    TakeDecodedAhead(decodeAhead_.Decodes(&group, tile));
    const auto found = std::find_if(decoded_.begin(), decoded_.end(), [&](const DecodedTile& decoded) {
        return decoded.group == &group && decoded.tile == tile;
    });
    if (found != decoded_.end()) {
        // Moves the hit to the front and shifts those before it back by one, which keeps the list
        // in order of last use.
        std::rotate(decoded_.begin(), found, found + 1);
        return decoded_.front().image.get();
    }
    if (ReuseDecodedEntry(true) == nullptr) {
        return nullptr;  // memory is short: the caller decodes into its own pixels
    }
    DecodedTile& kept = decoded_.front();
    ImageLock lock;
    // The codec writes rows at its own stride, so an image laid out differently cannot be decoded
    // into directly.
    const bool usable = lock.Lock(kept.image.get()) && lock.Stride() == static_cast<std::uint32_t>(codec_.stride);
    undecodable = usable && !Decode(blob, lock.Data());
    if (!usable || undecodable) {
        // ReuseDecodedEntry has already cleared its group, so at the end of the list it matches no
        // tile and is the next to be reused.
        std::rotate(decoded_.begin(), decoded_.begin() + 1, decoded_.end());  // back to the end, forgotten
        return nullptr;
    }
    lock.UploadToDevice();
    // Tiles inside a chart's coverage are usually opaque: drawn as copies of their rows.
    kept.opacity = TileOpacity::Scan(*kept.image);
    kept.group = &group;
    kept.tile = tile;
    return kept.image.get();
}

// Makes the images in advance because Hold uses only existing ones. Those out for decoding ahead
// count towards kDecodedTiles, as they come back to the list later.
void RenderTileCache::MakeDecodedImages() {
    if (scratch_) {
        decodeAhead_.Prepare(scratchSize_);
    }
    while (scratch_ && decoded_.size() + decodeAhead_.Images() < kDecodedTiles) {
        auto image = std::make_unique<Image>();
        if (!image->Create(codec_.width, codec_.height)) {
            return;
        }
        decoded_.push_back(DecodedTile{nullptr, 0, std::move(image), false, {}});
    }
}

// Answers only from what is at hand, without decoding: a stored tile with no decoded copy gives
// false, as does a plain one. False therefore means not known to be opaque.
bool RenderTileCache::CoversOpaque(const Group* group, std::uint64_t tile, const IntRect& part) {
    if (group == nullptr) {
        return false;
    }
    Rgba colour;
    const int kind = group->Find(tile, nullptr, &colour);
    if (kind == kTileOneColour) {
        return colour.a == 255;
    }
    if (kind != kTileStored) {
        return false;
    }
    TakeDecodedAhead(false);
    const auto found = std::find_if(decoded_.begin(), decoded_.end(), [&](const DecodedTile& entry) {
        return entry.group == group && entry.tile == tile;
    });
    return found != decoded_.end() && found->image && found->opacity.Covers(part);
}

bool RenderTileCache::KeepsDecoded(const Group* group, std::uint64_t tile) const noexcept {
    return std::any_of(decoded_.begin(), decoded_.end(),
                       [&](const DecodedTile& entry) { return entry.group == group && entry.tile == tile; });
}

// Hands an image over to the caller, who must give it back to decoded_ or to the decoding. `taken`
// counts those already handed out for the same batch, which neither decoded_ nor decodeAhead_
// counts yet; without it the total could pass kDecodedTiles.
std::unique_ptr<Image> RenderTileCache::SpareDecodedImage(const Group* group, const std::set<std::uint64_t>& keep,
                                                          std::size_t taken) {
    if (decoded_.size() + decodeAhead_.Images() + taken < kDecodedTiles) {
        auto image = std::make_unique<Image>();
        return image->Create(codec_.width, codec_.height) ? std::move(image) : nullptr;
    }
    // From the least recently fetched on.
    for (auto entry = decoded_.rbegin(); entry != decoded_.rend(); ++entry) {
        // A held entry is passed over because its image is the only copy of that tile's pixels.
        // Forgotten entries have no group and so always qualify here.
        if (!entry->held && (entry->group != group || !keep.contains(entry->tile))) {
            std::unique_ptr<Image> image = std::move(entry->image);
            // A reverse iterator's base lies one element further on, so the next one's base is the
            // entry itself.
            decoded_.erase(std::next(entry).base());
            return image;
        }
    }
    return nullptr;
}

// Starts decoding those of `tiles` that are stored and not yet decoded, in the order given, until
// no image can be spared. Nothing starts while an earlier batch is still running. Images showing
// tiles of `keep` are not taken for it.
void RenderTileCache::DecodeAhead(Group* group, const std::vector<std::uint64_t>& tiles,
                                  const std::vector<std::uint64_t>& keep) {
    TakeDecodedAhead(false);
    if (group == nullptr || !scratch_ || decodeAhead_.Busy()) {
        return;
    }
    const std::set<std::uint64_t> kept(keep.begin(), keep.end());
    std::vector<TileDecodeAhead::Item> items;
    for (const std::uint64_t tile : tiles) {
        const TileBlob* blob = nullptr;
        // A held tile's bytes are empty until it is coded; it is kept decoded meanwhile.
        if (KeepsDecoded(group, tile) || group->Find(tile, &blob, nullptr) != kTileStored || blob->Size() == 0) {
            continue;
        }
        std::unique_ptr<Image> image = SpareDecodedImage(group, kept, items.size());
        if (!image) {
            break;
        }
        try {
            // The item points at the group's own bytes instead of copying them, which is why they
            // must not be freed before the decoding has ended.
            items.push_back(
                TileDecodeAhead::Item{tile, blob->Code(), blob->bytes.get(), blob->Size(), std::move(image), false, {}});
        } catch (const std::bad_alloc&) {
            decoded_.push_back(DecodedTile{nullptr, 0, std::move(image), false, {}});
            break;
        }
    }
    // The current removals_ goes along as the version that TakeDecodedAhead compares. If the start
    // fails, the images return as forgotten entries.
    if (!items.empty() && !decodeAhead_.Start(group, removals_, items, codec_, scratchSize_)) {
        for (TileDecodeAhead::Item& item : items) {
            decoded_.push_back(DecodedTile{nullptr, 0, std::move(item.image), false, {}});
        }
    }
}

// Collects a finished batch and returns its images to decoded_. Without `wait` it does nothing
// while the batch is still running, so it can be called often at little cost.
void RenderTileCache::TakeDecodedAhead(bool wait) {
    if (!decodeAhead_.Busy() || (!wait && !decodeAhead_.Ready())) {
        return;
    }
    const void* source = nullptr;
    std::uint64_t version = 0;
    std::vector<TileDecodeAhead::Item> items = decodeAhead_.Take(source, version);
    // Unchanged since the decoding started, the cache still holds the group and the tiles' bytes.
    const bool unchanged = version == removals_;
    auto* group = static_cast<Group*>(const_cast<void*>(source));
    for (TileDecodeAhead::Item& item : items) {
        if (!item.image || item.image->Width() != codec_.width || item.image->Height() != codec_.height) {
            continue;
        }
        // `unchanged` is tested first because the group may be gone once removals_ has moved on;
        // only then may its pointer be followed. A tile that has gained a decoded copy meanwhile
        // is not listed twice.
        const bool keep = unchanged && item.decoded && group->Find(item.tile, nullptr, nullptr) == kTileStored &&
                          !KeepsDecoded(group, item.tile);
        if (keep) {
            decoded_.insert(decoded_.begin(), DecodedTile{group, item.tile, std::move(item.image), false, item.opacity});
        } else {
            decoded_.push_back(DecodedTile{nullptr, 0, std::move(item.image), false, {}});
        }
    }
}

// Brings the last entry, forgotten or least recently used, to the front and clears its group for
// the caller to fill. With `mayMake` a new image is preferred while there are fewer than
// kDecodedTiles. Null only when there are no images at all.
RenderTileCache::DecodedTile* RenderTileCache::ReuseDecodedEntry(bool mayMake) {
    if (mayMake && decoded_.size() + decodeAhead_.Images() < kDecodedTiles) {
        auto image = std::make_unique<Image>();
        if (image->Create(codec_.width, codec_.height)) {
            decoded_.push_back(DecodedTile{nullptr, 0, std::move(image), false, {}});
        }
    }
    if (decoded_.empty()) {
        return nullptr;
    }
    std::rotate(decoded_.begin(), decoded_.end() - 1, decoded_.end());
    DecodedTile& entry = decoded_.front();
    // The pixels are about to be overwritten and exist nowhere else, so the tile is coded now.
    if (entry.held) {
        EncodeHeldEntry(entry);
    }
    entry.group = nullptr;
    return &entry;
}

// Takes over the drawn pixels by a swap and puts off the coding. Until then the tile stands in the
// stored map with empty bytes, so that Find reports it, and its entry is marked held. On true,
// `drawn` is left with the old pixels of the reused image; on false it is unchanged.
bool RenderTileCache::Hold(Group* group, std::uint64_t tile, Image& drawn) {
    // Only images made already: a new one would cost the frame more (its pages are touched for
    // the first time) than coding the tile at once.
    if (group == nullptr || !scratch_ || decoded_.empty() || !drawn.HasBitmap() || drawn.Width() != codec_.width ||
        drawn.Height() != codec_.height || group->Find(tile, nullptr, nullptr) != kTileAbsent) {
        return false;
    }
    try {
        if (!group->stored) {
            group->stored = std::make_unique<std::map<std::uint64_t, TileBlob>>();
        }
        // Done before an image is given up for reuse: if memory runs out here, no decoded tile has
        // been lost.
        group->stored->emplace(tile, TileBlob{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    DecodedTile* entry = ReuseDecodedEntry(false);
    entry->image->SwapPixels(drawn);
    // Tiles inside a chart's coverage are usually opaque: drawn as copies of their rows.
    entry->opacity = TileOpacity::Scan(*entry->image);
    entry->group = group;
    entry->tile = tile;
    entry->held = true;
    ++storedCount_;
    return true;
}

// Turns a held tile into a coded one; the entry stays as its decoded copy if the tile ends up
// stored. It does not reorder decoded_, which lets EncodeHeld call it inside a loop over that
// list.
void RenderTileCache::EncodeHeldEntry(DecodedTile& entry) {
    entry.held = false;
    Group& group = *entry.group;
    // The empty placeholder has to go first, since Store refuses a tile that is already there.
    // Store counts the tile again, which is why the count drops here.
    if (group.stored && group.stored->erase(entry.tile) > 0) {
        --storedCount_;
    }
    if (!spare_) {
        spare_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(codec_.ImageBytes())]);
    }
    ImageLock lock;
    // A tile that cannot be coded is left out of the cache and drawn again when next needed; one
    // that codes as one colour or plain is no longer a stored tile with a decoded copy.
    if (!spare_ || !lock.Lock(entry.image.get()) || !Encode(group, entry.tile, lock.Data(), spare_.get()) ||
        group.Find(entry.tile, nullptr, nullptr) != kTileStored) {
        entry.group = nullptr;
    }
}

void RenderTileCache::EncodeHeld() {
    bool forgot = false;
    for (DecodedTile& entry : decoded_) {
        if (entry.held) {
            EncodeHeldEntry(entry);
            forgot = forgot || entry.group == nullptr;
        }
    }
    if (forgot) {
        // Matches nothing on purpose: the call is only for its partition, which moves the entries
        // that just lost their group to the end, where reuse looks first.
        ForgetDecoded([](const DecodedTile&) { return false; });
    }
}

// Clearing `held` gives up pixels that were never coded, so callers must code the tile beforehand,
// as Trim does, or be removing it, as Erase and Clear are.
template <typename Match>
void RenderTileCache::ForgetDecoded(Match match) noexcept {
    for (DecodedTile& decoded : decoded_) {
        if (decoded.group != nullptr && match(decoded)) {
            decoded.group = nullptr;
            decoded.held = false;
        }
    }
    // Forgotten entries keep their images and are the first to be reused.
    std::stable_partition(decoded_.begin(), decoded_.end(),
                          [](const DecodedTile& decoded) { return decoded.group != nullptr; });
}

// Copies the bytes, so the buffer may be scratch_ or the caller's. A tile already stored is left
// as it is and gives false.
bool RenderTileCache::Store(Group& group, std::uint64_t tile, std::uint32_t code, const std::uint8_t* bytes,
                            std::size_t size) {
    try {
        if (!group.stored) {
            group.stored = std::make_unique<std::map<std::uint64_t, TileBlob>>();
        }
        if (group.stored->contains(tile)) {
            return false;
        }
        TileBlob blob;
        // The code takes the two low bits and the size the rest: 1000 bytes under code 1 become
        // 4001.
        blob.sizeAndCode = static_cast<std::uint32_t>(size) * 4 + code;
        blob.bytes.reset(new std::uint8_t[size]);
        std::memcpy(blob.bytes.get(), bytes, size);
        group.stored->emplace(tile, std::move(blob));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++storedCount_;
    return true;
}

// Passes `pixels` as the spare buffer too, so the caller's pixels may be overwritten with
// compressed bytes and must not be used afterwards.
bool RenderTileCache::Insert(Group* group, std::uint64_t tile, std::uint8_t* pixels) {
    if (group == nullptr || !scratch_) {
        return false;
    }
    return Encode(*group, tile, pixels, pixels);
}

// Picks the smallest form in steps: plain or one colour, then a palette stream with or without
// LZ4, then the raw pixels with or without LZ4. `spare` must hold a whole raw tile and is written
// only once the palette stream in scratch_ has replaced the need for `pixels`. False means that
// the tile was there already or memory ran out.
bool RenderTileCache::Encode(Group& group, std::uint64_t tile, const std::uint8_t* pixels, std::uint8_t* spare) {
    const auto tileBytes = static_cast<int>(codec_.ImageBytes());
    const std::int32_t stream = codec_.Encode(pixels, scratch_.get(), scratchSize_);
    if (stream == static_cast<std::int32_t>(kPixelBytes)) {
        const Rgba colour = ColourOfPixel(scratch_.get());
        if (colour == background_) {
            return AddPlain(&group, tile);
        }
        try {
            if (!group.colours) {
                group.colours = std::make_unique<std::map<std::uint64_t, Rgba>>();
            }
            if (!group.colours->emplace(tile, colour).second) {
                return false;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++oneColourCount_;
        return true;
    }
    if (stream > 0) {
        const int packed = LZ4_compress_default(reinterpret_cast<const char*>(scratch_.get()),
                                                reinterpret_cast<char*>(spare), stream, tileBytes);
        // LZ4 returns 0 when its output does not fit. A result no shorter than the stream is not
        // worth unpacking later: a stream of 900 bytes that packs to 905 is stored as it is.
        if (packed > 0 && packed < stream) {
            return Store(group, tile, TileBlob::kLz4Palette, spare, static_cast<std::size_t>(packed));
        }
        return Store(group, tile, TileBlob::kPalette, scratch_.get(), static_cast<std::size_t>(stream));
    }
    // No palette stream came out, so scratch_ is free to receive the packed pixels.
    const int packed = LZ4_compress_default(reinterpret_cast<const char*>(pixels), reinterpret_cast<char*>(scratch_.get()),
                                            tileBytes, static_cast<int>(scratchSize_));
    if (packed >= 1 && packed < tileBytes) {
        return Store(group, tile, TileBlob::kLz4Raw, scratch_.get(), static_cast<std::size_t>(packed));
    }
    return Store(group, tile, TileBlob::kRaw, pixels, static_cast<std::size_t>(tileBytes));
}

bool RenderTileCache::AddPlain(Group* group, std::uint64_t tile) {
    if (group == nullptr) {
        return false;
    }
    try {
        if (!group->plains) {
            group->plains = std::make_unique<std::set<std::uint64_t>>();
        }
        if (!group->plains->insert(tile).second) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++plainCount_;
    return true;
}

// The waiting and the raised removals_ are needed only for stored tiles, since a decoding ahead
// reads no others. A group left empty stays in groups_, so callers may go on using its pointer.
void RenderTileCache::Erase(Group& group, std::uint64_t tile) {
    if (group.stored && group.stored->contains(tile)) {
        decodeAhead_.Wait();
        ++removals_;
        group.stored->erase(tile);
        ForgetDecoded([&](const DecodedTile& decoded) { return decoded.group == &group && decoded.tile == tile; });
        --storedCount_;
    } else if (group.colours && group.colours->erase(tile) > 0) {
        --oneColourCount_;
    } else if (group.plains && group.plains->erase(tile) > 0) {
        --plainCount_;
    }
}

// Finds the group holding `kind` that is farthest in zoom from the current one. The groups come in
// key order, hence by world width, so the farthest lies at one of the two ends. With widths 256,
// 1024 and 8192 and 1024 current, the ends are 4 and 8 away, and 8192 goes first; on a tie the
// front goes. Null when neither end finds a group.
RenderTileCache::Group* RenderTileCache::PickVictim(VictimWalk& walk, int kind, std::uint64_t currentGroup,
                                                    std::uint64_t& victimKey) {
    const auto count = static_cast<std::ptrdiff_t>(walk.groups.size());
    std::ptrdiff_t front = walk.front;
    while (front < count && !HoldsKind(*walk.groups[static_cast<std::size_t>(front)].second, kind)) {
        ++front;
    }
    std::ptrdiff_t back = std::min(walk.back, count - 1);
    while (back >= 0 && !HoldsKind(*walk.groups[static_cast<std::size_t>(back)].second, kind)) {
        --back;
    }
    const bool haveFront = front < count;
    const bool haveBack = back >= 0;
    if (!haveFront && !haveBack) {
        return nullptr;
    }
    bool takeBack = !haveFront;
    if (haveFront && haveBack && front != back) {
        takeBack = ZoomDistance(walk.groups[static_cast<std::size_t>(back)].first, currentGroup) >
                   ZoomDistance(walk.groups[static_cast<std::size_t>(front)].first, currentGroup);
    }
    // The side taken moves past its victim; a group found from both ends is passed by both.
    std::ptrdiff_t victim = takeBack ? back : front;
    // Each victim moves at least one end onwards, so the walk in Trim ends even if a group keeps
    // all its tiles.
    if (!takeBack || (haveFront && front == back)) {
        walk.front = victim + 1;
    }
    if (takeBack || (haveBack && front == back)) {
        walk.back = victim - 1;
    }
    victimKey = walk.groups[static_cast<std::size_t>(victim)].first;
    return walk.groups[static_cast<std::size_t>(victim)].second;
}

std::int32_t RenderTileCache::EvictKind(Group& group, int kind, bool wholeContainer, const std::set<std::uint64_t>& keep) {
    switch (kind) {
    case kTileStored:
        // Decoded copies of the group's tiles may outlive what eviction leaves: forget them all.
        ForgetDecoded([&](const DecodedTile& decoded) { return decoded.group == &group; });
        return Evict(group.stored, wholeContainer, keep, [](const auto& entry) { return entry.first; });
    case kTileOneColour:
        return Evict(group.colours, wholeContainer, keep, [](const auto& entry) { return entry.first; });
    default:
        return Evict(group.plains, wholeContainer, keep, [](std::uint64_t key) { return key; });
    }
}

// Brings each kind down to its budget by emptying whole containers, farthest zoom first; the
// current group loses only tiles outside the frame. Group pointers held by callers may die here,
// because emptied groups are removed.
void RenderTileCache::Trim(std::uint64_t currentGroup, const std::vector<std::uint64_t>& frameTiles) {
    // Eviction forgets decoded copies, which a held tile cannot lose before it is coded.
    EncodeHeld();
    const auto kept = static_cast<std::int32_t>(std::min<std::size_t>(frameTiles.size(), std::numeric_limits<std::int32_t>::max()));
    struct KindBudget {
        int kind;
        std::int32_t* count;
        std::int32_t budget;
    };
    // A budget is never below the number of frame tiles. With a budget of 500 and 600 tiles in the
    // frame, 600 may stay; otherwise a view that large would call for eviction frame after frame.
    const KindBudget kinds[] = {
        {kTileStored, &storedCount_, std::max(kept, StoredBudget(codec_.ImageBytes()))},
        {kTileOneColour, &oneColourCount_, std::max(kept, kOneColourBudget)},
        {kTilePlain, &plainCount_, std::max(kept, kPlainBudget)},
    };
    std::set<std::uint64_t> keep;
    bool keepBuilt = false;
    bool anyVictim = false;
    for (const KindBudget& entry : kinds) {
        if (*entry.count <= entry.budget) {
            continue;
        }
        VictimWalk walk;
        for (const auto& [key, group] : groups_) {
            walk.groups.emplace_back(key, group.get());
        }
        walk.back = static_cast<std::ptrdiff_t>(walk.groups.size()) - 1;
        while (*entry.count > entry.budget) {
            std::uint64_t victimKey = 0;
            Group* victim = PickVictim(walk, entry.kind, currentGroup, victimKey);
            if (victim == nullptr) {
                break;
            }
            // Once is enough for all kinds, since nothing in here starts a new decoding.
            if (!anyVictim) {
                // Eviction frees stored tiles' bytes, which a decoding ahead may be reading, and groups.
                decodeAhead_.Wait();
                ++removals_;
            }
            anyVictim = true;
            const bool current = victimKey == currentGroup;
            if (current && !keepBuilt) {
                // Built only when the walk reaches the current group, which many trims never do
                // because farther groups are emptied first.
                keep.insert(frameTiles.begin(), frameTiles.end());
                keepBuilt = true;
            }
            *entry.count -= EvictKind(*victim, entry.kind, !current, keep);
        }
    }
    if (anyVictim) {
        std::erase_if(groups_, [](const auto& entry) { return entry.second->IsEmpty(); });
    }
}

// Counts coded bytes only: a held tile adds 0 until it is coded, and one-colour and plain tiles
// are left out.
std::size_t RenderTileCache::StoredBytes() const noexcept {
    std::size_t bytes = 0;
    for (const auto& [key, group] : groups_) {
        if (group->stored) {
            for (const auto& [tile, blob] : *group->stored) {
                bytes += blob.Size();
            }
        }
    }
    return bytes;
}

// Forgotten entries count as well, since they keep their images; images out for decoding ahead do
// not.
std::size_t RenderTileCache::DecodedBytes() const noexcept {
    std::size_t bytes = 0;
    for (const DecodedTile& entry : decoded_) {
        bytes += entry.image ? entry.image->BitmapBytes() : 0;
    }
    return bytes;
}

// Drops every tile, held ones included, but keeps the decoded images and scratch_ for further use.
// All group pointers become invalid. The wait comes first because the decoding may still be
// reading bytes that the groups own.
void RenderTileCache::Clear() noexcept {
    decodeAhead_.Wait();
    ++removals_;
    ForgetDecoded([](const DecodedTile&) { return true; });
    groups_.clear();
    storedCount_ = 0;
    oneColourCount_ = 0;
    plainCount_ = 0;
}

}  // namespace Tavrik
