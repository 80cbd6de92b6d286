// "/Thumb.Load": a page of the document as edited, or of another file,
// written as a PNG file.

#include <chrono>
#include <limits>
#include <vector>

#include "common/picture_fit.h"
#include "document_connection.h"
#include "page_picture.h"

namespace zelk {
namespace {

// The dark value the application's default exclusion (0.16) gives.
constexpr double kDefaultExclusion = 0.16;

std::optional<int> pictureSide(const Json& body, std::string_view key) {
  return intField(body, key, 1, kMaxPictureSide);
}

}  // namespace

void DocumentConnection::thumbnail(const Message& message) {
  const auto started = std::chrono::steady_clock::now();
  const Json& body = message.body;
  const auto width = pictureSide(body, "width");
  const auto height = pictureSide(body, "height");
  if (!width || !height) return fail(message, kMalformed, "\"width\" and \"height\" must be integers from 1 to 2048");
  const auto output = textField(body, "output");
  if (!output || output->empty()) return fail(message, kMalformed, "\"output\" must name a file");
  const auto pageIndex = intField(body, "pageIndex", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!pageIndex) {
    return fail(message, kMalformed, "\"pageIndex\" must be an integer");
  }
  std::optional<int> darkValue;
  if (boolField(body, "isDark").value_or(false)) {
    darkValue = darkValueOf(numberField(body, "darkExclusionValue").value_or(kDefaultExclusion));
  }

  // The open document, or the file the application names.
  std::shared_ptr<PdfFile> file = file_;
  const std::string url = textField(body, "url").value_or("");
  if (!url.empty()) {
    OpenError error;
    file = openWithPassword(pathFromUrl(url), textField(body, "password").value_or(""), error);
    if (!file) return fail(message, static_cast<int>(error.code), error.text);
  }
  int pageCount;
  std::optional<Size> paper;
  {
    auto lock = file->lock();
    pageCount = url.empty() ? static_cast<int>(pageIds_.size()) : std::max(file->pageCount(), 0);
    if (*pageIndex >= 0 && *pageIndex < pageCount) paper = file->paperPoints(*pageIndex);
  }
  if (*pageIndex < 0 || *pageIndex >= pageCount) return fail(message, kNotFound, "no page at \"pageIndex\"");

  // A page of another shape than the asked box is drawn smaller, keeping its
  // proportions: the application shows the picture fitted in its box.
  const auto [pictureWidth, pictureHeight] =
      paper ? folivra::fitPictureInBox(paper->width, paper->height, *width, *height)
            : folivra::PictureSize{*width, *height};
  const size_t stride = static_cast<size_t>(pictureWidth) * 4;
  std::vector<uint8_t> rows(stride * static_cast<size_t>(pictureHeight));
  bool drawn;
  {
    auto lock = file->lock();
    drawn = drawPage(*file, *pageIndex, pictureWidth, pictureHeight, darkValue, rows.data(), stride);
  }
  if (!drawn) return fail(message, kFailed, "the page could not be drawn");
  std::string error;
  if (!writePng(pathFromUrl(*output), pictureWidth, pictureHeight, rows.data(), stride, error)) {
    return fail(message, kFailed, error);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  reply(message, {{"seconds", elapsed.count()}});
}

}  // namespace zelk
