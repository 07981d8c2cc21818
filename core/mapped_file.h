// A read-only memory mapping of a whole file. Open checks and opens the file; Map maps it.
// Users read `data` and `size` directly; `position` is theirs to move. The object owns the file
// descriptor and the mapping and releases both in Close and in its destructor.
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

class MappedFile {
public:
    MappedFile() noexcept = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Closes what was open, then opens an existing, non-empty regular file for reading and reads
    // its size. Maps nothing yet.
    bool Open(const std::string& path);

    // Maps a view of the whole file. Fails when nothing is open, the file is empty, or a size
    // limit is set and the file is larger. After a failure nothing is mapped.
    bool Map();

    // Unmaps the view and closes the file; every field but the size limit returns to its initial
    // value. Safe on a closed object.
    void Close() noexcept;

    bool IsMapped() const noexcept { return data != nullptr; }

    std::int64_t size = 0;                // bytes of the mapped view, 0 when nothing is mapped
    const std::uint8_t* data = nullptr;   // first byte of the view, null when nothing is mapped
    std::int64_t position = 0;            // read position for the users, reset by every mapping
    std::int64_t fileSize = -1;           // size of the open file, -1 when none is open
    std::int64_t sizeLimit = 0;           // largest file Map accepts, 0 for no limit
    // The errno of the system call that made the last Open or Map fail, 0 when they failed on the
    // file itself (not a regular file, empty, over the limit): a file the system would not open
    // or map now says nothing of its content.
    int error = 0;

private:
    void Unmap() noexcept;

    int fd_ = -1;
};

}  // namespace Tavrik
