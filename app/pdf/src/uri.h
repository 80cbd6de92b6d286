#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/painting/geometry.h"

namespace folivra {

// Where a PDF file is and the password that opens it ("" when it has none).
// Its text form is the URL alone: the password never reaches logs.
struct URI {
  std::string url;
  std::string password;

  static const URI& empty();

  bool operator==(const URI&) const = default;
  std::string toString() const { return url; }
};

struct URIHash {
  std::size_t operator()(const URI& uri) const;
};

// A place in a document: a page index, a point in page space, and either a
// zoom or fitting the page.
struct Destination {
  int page = 0;
  ui::Offset offset;
  double zoom = 1.0;
  bool fit = false;

  bool operator==(const Destination& other) const {
    return page == other.page && offset.dx == other.offset.dx && offset.dy == other.offset.dy &&
           zoom == other.zoom && fit == other.fit;
  }
  // "P3/(10,20)".
  std::string toString() const;
};

enum class EndingStyle { none, openArrow };
// "EndingStyle.openArrow".
std::string toString(EndingStyle style);

// The file extension, without a dot, of an export or clipboard format name
// ("markdown" gives "md"); "" for names it does not know (compared exactly).
std::string formatExtentsion(std::string_view formatName);
// `path` with "." and `extension` added unless its file name already ends
// with them (in any case), as save panels give back what the user typed
// ("export1" and "notes v1.2" become "export1.md" and "notes v1.2.md");
// unchanged when `extension` is empty.
std::string withExtension(const std::string& path, std::string_view extension);

}  // namespace folivra
