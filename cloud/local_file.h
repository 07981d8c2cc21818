// A workspace file of the data folder read through a read-only mapping, with its content hash:
// what a synchronisation uploads and what a merged server list is compared with. The object
// owns the mapping and releases it with itself.
#pragma once

#include "cloud/storage_client.h"
#include "core/mapped_file.h"

#include <cstdint>
#include <string>
#include <utility>

struct LocalFile {
    Tavrik::MappedFile mapped;
    std::uint64_t hash = 0;

    // False when the file is missing, empty or cannot be mapped.
    bool Open(const std::string& path)
    {
        if (!mapped.Open(path) || !mapped.Map()) return false;
        hash = StorageHash(mapped.data, static_cast<std::size_t>(mapped.size));
        return true;
    }

    // Whether the opened file has the size and hash that a file list records.
    template <typename Size>
    bool Holds(Size size, std::uint64_t listedHash) const
    {
        return std::cmp_equal(mapped.size, size) && hash == listedHash;
    }
};
