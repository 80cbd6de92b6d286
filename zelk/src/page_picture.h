#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

class PdfFile;

// The largest picture side thumbnails and the raster entry draw.
inline constexpr int kMaxPictureSide = 2048;

// Draws page `pageIndex` of `file` with all its annotations and form
// values, its paper (after /Rotate) scaled to fill `width` × `height`
// exactly, each axis on its own, into rows of `stride` bytes of B, G, R, A
// (opaque). With `darkValue` (0 to 255), B, G and R go through the dark
// mapping. False when the page cannot be drawn, or the size is outside 1 to
// kMaxPictureSide. Caller holds the file's lock.
bool drawPage(PdfFile& file, int pageIndex, int width, int height, std::optional<int> darkValue, uint8_t* rows,
              size_t stride);

// Writes a B, G, R, A picture as a PNG file at `path`: into a new file
// beside it first, then renamed over it, so that `path` is either left as
// it was or holds the whole picture. False with `error` on any failure,
// and then no new file is left behind.
bool writePng(const std::string& path, int width, int height, const uint8_t* rows, size_t stride,
              std::string& error);

// Writes `bytes` to `path` the same way: a new file beside it, flushed,
// then renamed over it. False on any failure, and then no file is left
// behind and `path` is as it was.
bool writeFileReplacing(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace zelk
