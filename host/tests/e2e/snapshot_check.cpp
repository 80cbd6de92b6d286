// Looks at a window snapshot (JPEG) and says whether it shows what a test
// expects:
//   snapshot_check page FILE            a page: a white sheet on a darker
//                                       background, with print on it
//   snapshot_check failure-screen FILE  dark-red error text
//   snapshot_check dark-theme FILE      mostly dark, as the dark theme draws
//                                       a page
//   snapshot_check three-covers FILE    three printed white sheets of
//                                       portrait shape, alike, side by side
//                                       in one row, as the light start page
//                                       shows recent documents' first pages
//   snapshot_check dialog FILE          a modal dialog: the window dimmed all
//                                       round, a white card in its middle
//   snapshot_check tabs-N FILE          the light tab strip under the title
//                                       bar with N tabs of equal width, the
//                                       last one selected (lighter)
// Exit 0 when it does, 1 when not (with the measures on standard output),
// 2 when the file cannot be read.

#include <QtGui/QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

bool isPaper(QRgb pixel) { return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245; }
bool isInk(QRgb pixel) { return qGray(pixel) <= 100; }
bool isDarkRed(QRgb pixel) { return qRed(pixel) >= 120 && qGreen(pixel) <= 70 && qBlue(pixel) <= 70; }

struct Sheet;
std::vector<Sheet> whiteAreas(const QImage& image);

// The page is the largest area of sheet white (small white marks, such as
// a tooltip's text, lie apart from it); its bounding box must be mostly
// paper, lie inside a darker surround, and hold print.
bool showsPage(const QImage& image);

bool showsFailureScreen(const QImage& image) {
  long red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) red += isDarkRed(image.pixel(x, y));
  }
  std::printf("dark-red %ld px\n", red);
  return red >= 50;
}

// The share of the window in tones below mid-grey, in percent.
int darkShare(const QImage& image) {
  long dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  }
  const int share = int(dark * 100 / (long(image.width()) * image.height()));
  std::printf("dark %d %%\n", share);
  return share;
}

// Pure white, with room for the JPEG's noise: the start page's own
// backgrounds are light greys, which must not join a sheet.
bool isSheetWhite(QRgb pixel) { return qRed(pixel) >= 249 && qGreen(pixel) >= 249 && qBlue(pixel) >= 249; }

struct Sheet {
  int left, top, right, bottom;
  long white, print;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The bounding boxes of the 4-connected areas of sheet white, with their
// white and their print (pixels clearly darker than white) counted inside
// the box.
std::vector<Sheet> whiteAreas(const QImage& image) {
  const int width = image.width(), height = image.height();
  std::vector<bool> seen(std::size_t(width) * height);
  std::vector<Sheet> areas;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (seen[std::size_t(y) * width + x] || !isSheetWhite(image.pixel(x, y))) continue;
      Sheet area{x, y, x, y, 0, 0};
      seen[std::size_t(y) * width + x] = true;
      stack.assign(1, {x, y});
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++area.white;
        area.left = std::min(area.left, px), area.right = std::max(area.right, px);
        area.top = std::min(area.top, py), area.bottom = std::max(area.bottom, py);
        for (const auto& [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}}) {
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const std::size_t at = std::size_t(ny) * width + nx;
          if (seen[at] || !isSheetWhite(image.pixel(nx, ny))) continue;
          seen[at] = true;
          stack.emplace_back(nx, ny);
        }
      }
      for (int iy = area.top; iy <= area.bottom; ++iy) {
        for (int ix = area.left; ix <= area.right; ++ix) area.print += qGray(image.pixel(ix, iy)) <= 220;
      }
      areas.push_back(area);
    }
  }
  return areas;
}

// A cover is a white area of portrait shape, much smaller than the window,
// at least 40 % white, with print on it: an empty card or a button is none.
// Covers are drawn small, so their print is light grey rather than black.
// The recent documents are the largest group of covers alike in size side
// by side in one row (a white side bar with text may pass as one cover),
// and there must be exactly three.
bool showsThreeCovers(const QImage& image) {
  std::vector<Sheet> covers;
  for (const Sheet& area : whiteAreas(image)) {
    if (area.width() < 32 || area.height() < area.width() || area.height() > 2 * area.width()) continue;
    if (area.width() * 4 > image.width() || area.height() * 3 > image.height()) continue;
    const long box = long(area.width()) * area.height();
    if (area.white * 10 < box * 4 || area.print * 100 < box) continue;
    std::printf("cover (%d,%d)-(%d,%d): white %ld px, print %ld px\n", area.left, area.top, area.right, area.bottom,
                area.white, area.print);
    covers.push_back(area);
  }
  const auto alike = [](const Sheet& a, const Sheet& b) {
    return std::abs(a.top - b.top) <= 4 && std::abs(a.bottom - b.bottom) <= 4 &&
           std::abs(a.width() - b.width()) * 10 <= a.width();
  };
  std::size_t row = 0;
  for (const Sheet& cover : covers) {
    row = std::max(row, std::size_t(std::count_if(covers.begin(), covers.end(),
                                                  [&](const Sheet& other) { return alike(cover, other); })));
  }
  std::printf("%zu covers alike in one row\n", row);
  return row == 3;
}

// The modal barrier darkens everything at the window's edges; the dialog's
// card is a large white area around the window's centre.
bool showsDialog(const QImage& image) {
  long edge = 0, edgeGray = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (x >= 8 && y >= 8 && x < image.width() - 8 && y < image.height() - 8) continue;
      ++edge;
      edgeGray += qGray(image.pixel(x, y));
    }
  }
  const long meanEdge = edge ? edgeGray / edge : 255;
  bool card = false;
  for (const Sheet& area : whiteAreas(image)) {
    const long box = long(area.width()) * area.height();
    const int dx = std::abs((area.left + area.right) / 2 - image.width() / 2);
    const int dy = std::abs((area.top + area.bottom) / 2 - image.height() / 2);
    if (box * 50 < long(image.width()) * image.height() || dx * 6 > image.width() || dy * 6 > image.height()) continue;
    std::printf("card (%d,%d)-(%d,%d)\n", area.left, area.top, area.right, area.bottom);
    card = true;
  }
  std::printf("edges grey %ld\n", meanEdge);
  return card && meanEdge <= 150;
}

bool showsPage(const QImage& image) {
  const std::vector<Sheet> areas = whiteAreas(image);
  const auto largest = std::max_element(areas.begin(), areas.end(),
                                        [](const Sheet& a, const Sheet& b) { return a.white < b.white; });
  if (largest == areas.end()) {
    std::printf("no paper-white pixels\n");
    return false;
  }
  const int left = largest->left, top = largest->top, right = largest->right, bottom = largest->bottom;
  long paper = 0, ink = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      paper += isPaper(image.pixel(x, y));
      ink += isInk(image.pixel(x, y));
    }
  }
  const long box = long(right - left + 1) * (bottom - top + 1);
  const long all = long(image.width()) * image.height();
  std::printf("paper %ld px in a box of %ld px (%d,%d)-(%d,%d) of %ld px; ink %ld px\n", paper, box, left, top, right,
              bottom, all, ink);
  return box * 100 >= all * 3 && box * 100 <= all * 95 && paper * 10 >= box * 8 && ink >= 50;
}

// The strip's row lies 4 px below the 52 px title bar, above the titles.
// Each tab takes an equal share of the width left of the 48 px new-tab
// button; a tab's middle, clear of its edges, is of one flat colour.
bool showsTabs(const QImage& image, int count) {
  const int y = 56;
  const int width = std::max(100, (image.width() - 48 + count - 1) / count);
  std::vector<int> means;
  for (int i = 0; i < count; ++i) {
    const int left = i * width + 6, right = std::min((i + 1) * width, image.width() - 48) - 6;
    if (right <= left) return false;
    long sum = 0;
    int low = 255, high = 0;
    for (int x = left; x < right; ++x) {
      const int gray = qGray(image.pixel(x, y));
      sum += gray;
      low = std::min(low, gray);
      high = std::max(high, gray);
    }
    means.push_back(int(sum / (right - left)));
    std::printf("tab %d: grey %d (%d..%d)\n", i, means.back(), low, high);
    if (high - low > 12 || means.back() < 200) return false;
  }
  for (int i = 0; i + 1 < count; ++i) {
    if (std::abs(means[i] - means[0]) > 4 || means[count - 1] - means[i] < 8) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: snapshot_check page|failure-screen|dark-theme|three-covers|dialog|tabs-N FILE\n");
    return 2;
  }
  const QImage image(QString::fromLocal8Bit(argv[2]));
  if (image.isNull()) {
    std::printf("cannot read %s\n", argv[2]);
    return 2;
  }
  const std::string_view mode = argv[1];
  if (mode == "page") return showsPage(image) ? 0 : 1;
  if (mode == "failure-screen") return showsFailureScreen(image) ? 0 : 1;
  if (mode == "dark-theme") return darkShare(image) >= 70 ? 0 : 1;
  if (mode == "three-covers") return showsThreeCovers(image) ? 0 : 1;
  if (mode == "dialog") return showsDialog(image) ? 0 : 1;
  if (mode.starts_with("tabs-")) return showsTabs(image, std::atoi(argv[1] + 5)) ? 0 : 1;
  std::fprintf(stderr, "unknown check %s\n", argv[1]);
  return 2;
}
