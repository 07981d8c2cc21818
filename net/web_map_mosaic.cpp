// The decoded tile pictures and the last mosaic of a web map.
#include "net/web_map_mosaic.h"

#include <algorithm>

namespace Tavrik {

std::shared_ptr<const Image> DecodedTiles::Find(const TileKey& tile)
{
    const auto found = index_.find(tile);
    if (found == index_.end()) {
        return nullptr;
    }
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void DecodedTiles::Put(const TileKey& tile, std::shared_ptr<const Image> picture)
{
    Forget(tile);
    order_.emplace_front(tile, std::move(picture));
    index_[tile] = order_.begin();
    Trim();
}

void DecodedTiles::Forget(const TileKey& tile)
{
    const auto found = index_.find(tile);
    if (found == index_.end()) {
        return;
    }
    order_.erase(found->second);
    index_.erase(found);
}

void DecodedTiles::SetCapacity(std::size_t count)
{
    capacity_ = std::max(count, kMinCapacity);
    Trim();
}

void DecodedTiles::Trim()
{
    while (order_.size() > capacity_) {
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

bool WebMapMosaic::Shows(const MosaicArea& wanted, std::uint64_t changes, bool fetch, std::int64_t now) const noexcept
{
    return valid && area == wanted && tilesChanged == changes && (!fetch || firstExpiry < 0 || now <= firstExpiry);
}

}  // namespace Tavrik
