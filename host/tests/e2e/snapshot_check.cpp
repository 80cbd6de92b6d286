// Looks at a window snapshot (JPEG) and says whether it shows what a test
// expects:
//   snapshot_check page FILE            a page: a white sheet on a darker
//                                       background, with print on it
//   snapshot_check failure-screen FILE  dark-red error text
//   snapshot_check dark-theme FILE      mostly dark, as the dark theme draws
//                                       a page
// Exit 0 when it does, 1 when not (with the measures on standard output),
// 2 when the file cannot be read.

#include <QtGui/QImage>
#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

bool isPaper(QRgb pixel) { return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245; }
bool isInk(QRgb pixel) { return qGray(pixel) <= 100; }
bool isDarkRed(QRgb pixel) { return qRed(pixel) >= 120 && qGreen(pixel) <= 70 && qBlue(pixel) <= 70; }

// The bounding box of the paper must be mostly paper, lie inside a darker
// surround, and hold print.
bool showsPage(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  long paper = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!isPaper(image.pixel(x, y))) continue;
      ++paper;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    std::printf("no paper-white pixels\n");
    return false;
  }
  const long box = long(right - left + 1) * (bottom - top + 1);
  const long all = long(image.width()) * image.height();
  long ink = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) ink += isInk(image.pixel(x, y));
  }
  std::printf("paper %ld px in a box of %ld px (%d,%d)-(%d,%d) of %ld px; ink %ld px\n", paper, box, left, top, right,
              bottom, all, ink);
  return box * 100 >= all * 3 && box * 100 <= all * 95 && paper * 10 >= box * 8 && ink >= 50;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: snapshot_check page|failure-screen|dark-theme FILE\n");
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
  std::fprintf(stderr, "unknown check %s\n", argv[1]);
  return 2;
}
