#include "pdf/src/uri.h"

#include <filesystem>
#include <functional>
#include <map>

#include "base/src/text_util.h"

namespace folivra {

const URI& URI::empty() {
  static const URI instance;
  return instance;
}

std::size_t URIHash::operator()(const URI& uri) const {
  std::size_t h = std::hash<std::string>()(uri.url);
  return h ^ (std::hash<std::string>()(uri.password) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::string Destination::toString() const {
  return "P" + std::to_string(page) + "/(" + formatNumber(offset.dx) + "," + formatNumber(offset.dy) + ")";
}

std::string toString(EndingStyle style) {
  return style == EndingStyle::openArrow ? "EndingStyle.openArrow" : "EndingStyle.none";
}

std::string formatExtentsion(std::string_view formatName) {
  static const std::map<std::string, std::string, std::less<>> extensions = {
      {"text", "txt"},       {"html", "html"},       {"markdown", "md"},       {"rtf", "rtf"},
      {"image/tiff", "tiff"}, {"image/jpeg", "jpg"}, {"image/jpeg2000", "jp2"}, {"image/gif", "gif"},
      {"image/png", "png"},  {"pdf", "pdf"},
  };
  auto found = extensions.find(formatName);
  return found == extensions.end() ? std::string() : found->second;
}

std::string withExtension(const std::string& path, std::string_view extension) {
  const std::filesystem::path name = std::filesystem::path(path).filename();
  if (extension.empty() || name.empty() || name.has_extension()) return path;
  return path + "." + std::string(extension);
}

}  // namespace folivra
