// The groups of a text DXF drawing (a code line, then a value line), split exactly as GDAL's DXF
// reader splits them, so that a scan of the groups sees the drawing GDAL will see. GDAL reads the
// code as C's atoi does, which skips blanks and line ends before the number (a blank code line
// takes its number from the lines after it) and keeps the low 32 bits of a number too large for a
// long; a line ends at CR, LF, CR LF or LF CR; comments (999) are skipped; a NUL byte ends what it
// reads, and so does a value line without its line end.
//
// GDAL's reader keeps at least 512 bytes of the file at hand and treats a line that runs past them
// differently from one that does not (it cannot step back over it, and may read the group after
// it as part of what came before). A code line, or the run its number is read from, longer than
// kMaxCodeLineBytes, and a value line longer than GDAL's own limit, are therefore no groups both
// readers agree on: the reader stops and calls the drawing damaged.
//
// The reader holds a view of the caller's bytes, which must outlive it.
#pragma once

#include <cstddef>
#include <string_view>

namespace Tavrik::Standin {

// Code lines of DXF writers hold at most a sign, six digits and some padding; a code line this
// long is no DXF, and keeps the group, with a short value line, well inside the 512 bytes GDAL's
// reader has at hand for it.
inline constexpr std::size_t kMaxCodeLineBytes = 255;
// GDAL's reader refuses a value line longer than this (and would read on from its middle).
inline constexpr std::size_t kMaxValueLineBytes = std::size_t{1} << 20;
// The bytes of a value GDAL keeps for names, handles and entity types (its line buffer holds 256).
inline constexpr std::size_t kGdalValueBytes = 256;
// The comment group, which GDAL's reader skips.
inline constexpr int kCommentCode = 999;

struct DxfGroup {
    int code = 0;
    std::string_view value;  // the whole value line, without its line end
};

class DxfGroupReader {
public:
    explicit DxfGroupReader(std::string_view drawing) noexcept;

    // The next group; false at the end of what GDAL reads, or where the drawing is damaged.
    bool Next(DxfGroup& group) noexcept;
    // Whether the reader stopped at a line GDAL's reader would not read as this one does.
    bool Damaged() const noexcept { return damaged_; }

private:
    // The end of the line that starts at `start`: the first CR or LF, or the end of the bytes.
    std::size_t LineEnd(std::size_t start) const noexcept;
    // The start of the next line after the line end at `end`.
    std::size_t NextLine(std::size_t end) const noexcept;

    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool damaged_ = false;
};

// GDAL compares entity types and section names without regard to case (ASCII letters).
bool EqualNoCase(std::string_view value, std::string_view keyword) noexcept;

// The part of a value GDAL keeps.
std::string_view GdalValue(std::string_view value) noexcept;

// A number as GDAL reads it with C's atoi: strtol cut to an int. `length` is how far the read
// ran (blanks, sign and digits).
int GdalAtoi(std::string_view text, std::size_t& length) noexcept;
int GdalAtoi(std::string_view text) noexcept;

}  // namespace Tavrik::Standin
