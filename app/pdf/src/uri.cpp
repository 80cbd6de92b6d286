/*
 * Gives the PDF value types their text and hash, turns an export format name into a file extension
 * and puts that extension on a path. The functions share no changing state: the empty URI and the
 * extension table are constants built on first use.
 */
#include "pdf/src/uri.h"

#include <cctype>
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
  // Both fields take part, as they do in operator==, so equal URIs hash alike. The shifts make the
  // mix depend on order, so swapping URL and password normally gives another hash.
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
  const std::string name = std::filesystem::path(path).filename().string();
  if (extension.empty() || name.empty()) return path;
  const std::string ending = "." + std::string(extension);
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // The name must be longer than the ending, so a file called just ".md" is no match and becomes
  // ".md.md".
  if (name.size() > ending.size() && lower(name.substr(name.size() - ending.size())) == lower(ending)) return path;
  // A name ending in a dot ("export1.") takes the extension after it.
  return path + (name.back() == '.' ? ending.substr(1) : ending);
}

}  // namespace folivra
