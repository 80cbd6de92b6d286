#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

class PdfFile;
struct StopFlag;

// The largest picture side thumbnails and the raster entry draw.
inline constexpr int kMaxPictureSide = 2048;

// Draws page `pageIndex` of `file` with all its annotations and form
// values, its paper (after /Rotate) scaled to fill `width` × `height`
// exactly, each axis on its own, into rows of `stride` bytes of B, G, R, A
// (opaque). With `darkValue` (0 to 255), B, G and R go through the dark
// mapping. False when the page cannot be drawn, or the size is outside 1 to
// kMaxPictureSide, or once `stop` (when given) is raised. Caller holds the
// file's lock.
bool drawPage(PdfFile& file, int pageIndex, int width, int height, std::optional<int> darkValue, uint8_t* rows,
              size_t stride, StopFlag* stop = nullptr);

// A flag another thread raises to end a drawing under way: MuPDF polls it
// between the operators of the page's contents, nested ones included.
struct StopFlag {
  // Any thread.
  void raise();
  bool raised() const;
  // The cookie MuPDF polls; its type stays out of this header.
  void* cookie();

 private:
  struct Cookie;
  std::shared_ptr<Cookie> cookie_ = makeCookie();
  static std::shared_ptr<Cookie> makeCookie();
};

// Writes a B, G, R, A picture as a PNG file at `path`: into a new file
// beside it first, then renamed over it, so that `path` is either left as
// it was or holds the whole picture. False with `error` on any failure,
// and then no new file is left behind.
bool writePng(const std::string& path, int width, int height, const uint8_t* rows, size_t stride,
              std::string& error);

// Writes `bytes` to `path` the same way: a new file beside it, flushed,
// then renamed over it (over the file it names, when it is a link), which
// keeps its permissions; a new file gets those of any new file. False
// on any failure, and then no file is left behind and `path` is as it was.
bool writeFileReplacing(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace zelk
