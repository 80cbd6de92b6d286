#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "page_hit.h"
#include "text_context.h"

namespace zelk {

class PdfFile;

// Where following a link leads.
struct LinkTarget {
  enum class Kind { none, uri, destination, named };
  Kind kind = Kind::none;
  std::string uri;            // uri
  int page = -1;              // destination: page index
  Point point;                // destination: page space of that page
  std::optional<double> zoom; // destination: only a zoom the file names (> 0)
  bool fit = false;           // destination: a /Fit kind, which names no point
  std::string name;           // named action: "NextPage", "Print", ...
};

struct PageLink {
  Rect area;  // MuPDF page coordinates
  LinkTarget target;
};

struct PageWidget {
  Rect area;  // MuPDF page coordinates
  int type = 0;  // pdf_widget_type
};

// One occurrence of a searched text on a page.
struct TextHit {
  std::vector<Rect> areas;  // one per line it covers, MuPDF page coordinates
  Point from, to;           // its ends, as a text selection takes them
  TextSnippet snippet;      // the hit as found, with its context
};

// Text selection granularity, as click counts choose it.
enum class SelectUnit { characters, words, lines };

// What input needs to know of one page: its structured text, links and
// form widgets, read once and kept in a PageFactsCache. Points are in
// MuPDF page coordinates (see PageHit::pagePoint).
class PageFacts {
 public:
  ~PageFacts();
  PageFacts(const PageFacts&) = delete;
  PageFacts& operator=(const PageFacts&) = delete;

  // What is read of a page: all for input, or its text alone for a search,
  // which never asks for links or form widgets.
  enum class Reading { all, textOnly };

  // Reads page `index`; caller holds the file's lock. Null when the page
  // cannot be read at all.
  static std::shared_ptr<PageFacts> read(PdfFile& file, int index, Reading reading = Reading::all);

  const Rect& bounds() const { return bounds_; }
  const std::vector<PageLink>& links() const { return links_; }
  size_t bytes() const { return bytes_; }

  bool textAt(Point p) const;
  int linkAt(Point p) const;              // -1 for none
  // A point just inside the edge, towards `p`, of the character nearest
  // to `p` on the nearest line of a text block whose height spans `p`
  // (left or right of it, or between its lines); none elsewhere.
  std::optional<Point> characterEdgeBeside(Point p) const;
  std::optional<int> widgetAt(Point p) const;  // its pdf_widget_type

  // The ends of the selection from `a` to `b`, widened to whole `unit`s.
  std::pair<Point, Point> snap(Point a, Point b, SelectUnit unit) const;
  // One rectangle per line fragment of the text from `a` to `b`.
  std::vector<Rect> highlight(Point a, Point b) const;
  // The text from `a` to `b`, lines joined by "\n".
  std::string copy(Point a, Point b) const;
  // The page's text in reading order, each line ending in a blank; filled
  // into `room`, whose memory it reuses.
  PageCharacters characters(std::vector<PageCharacters::Character> room = {}) const;
  // Every occurrence of `needle` in reading order: letters match in either
  // case, and any run of blanks and line ends matches one blank. Each
  // comes with at most `contextLength` characters around it.
  std::vector<TextHit> find(const std::string& needle, size_t contextLength) const;
  // Points on the page's first and last character; none without text.
  std::optional<Point> textStart() const;
  std::optional<Point> textEnd() const;

  // Page space (document units from the slot's corner) and back.
  Point toPageSpace(Point p) const;
  Point fromPageSpace(Point p) const;
  Rect toPageSpace(const Rect& r) const;

 private:
  PageFacts() = default;
  struct Text;
  std::unique_ptr<Text> text_;
  Rect bounds_;
  std::vector<PageLink> links_;
  std::vector<PageWidget> widgets_;
  size_t bytes_ = 0;
};

// Page facts of recently used pages, least recently used dropped first
// once they pass a byte budget. Used on the connection's message thread;
// find reuses the text.
class PageFactsCache {
 public:
  static constexpr size_t kDefaultBudget = size_t{32} << 20;

  explicit PageFactsCache(size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}

  // Caller holds the file's lock. Null when the page cannot be read.
  std::shared_ptr<const PageFacts> get(PdfFile& file, int index);
  // The page's facts if they are kept, without reading or reordering.
  std::shared_ptr<const PageFacts> kept(int index) const;
  // The page's content changed.
  void drop(int index);
  void clear();
  size_t bytes() const { return bytes_; }

 private:
  size_t budget_;
  size_t bytes_ = 0;
  std::list<std::pair<int, std::shared_ptr<const PageFacts>>> recent_;  // most recent first
};

}  // namespace zelk
