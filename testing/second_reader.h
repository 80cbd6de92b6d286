#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What PDF readers other than MuPDF make of a file the program wrote: qpdf
// checks its structure, poppler and Ghostscript read its text and draw its
// pages. A file MuPDF reopens can still be broken for everyone else, so tests
// of saved files ask these readers. The tools come from Debian's qpdf,
// poppler-utils and ghostscript packages (scripts/install-deps installs them).

namespace second_reader {

// The readers' programs that are not installed, empty when all are.
std::string missingTools();

// What one reader said: its exit status (-1 when it did not run), its output
// and its messages.
struct Output {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with a fixed argument list (no shell between).
Output run(const std::vector<std::string>& arguments);

// qpdf's structural check: empty when the file is clean, else its errors and
// warnings.
std::string qpdfProblems(const std::string& pdf, const std::string& password = {});

// The file as qpdf writes it out, decrypted with `password`, with every
// stream uncompressed: all that a reader reaches of it, searchable as text.
// "" when qpdf cannot read it.
std::string qpdfExpanded(const std::string& pdf, const std::string& password = {});

// What the file's encryption allows, as qpdf reads it: one line for each
// use it allows or forbids, alike for the same uses whatever the
// encryption's revision; "" for a file without encryption or one qpdf
// cannot open.
std::string qpdfPermissions(const std::string& pdf, const std::string& password = {});

// The number of pages poppler reads, -1 when it cannot open the file.
int popplerPageCount(const std::string& pdf, const std::string& password = {});

// The document's XMP metadata packet as poppler reads it; "" when it has
// none or poppler cannot open the file.
std::string popplerMetadata(const std::string& pdf, const std::string& password = {});

// One entry of the document information ("Title", "ModDate") as poppler
// reads it, dates undecoded; "" when it is absent or poppler cannot open
// the file.
std::string popplerInfoEntry(const std::string& pdf, const std::string& key, const std::string& password = {});

// A page's text (pageNumber counts from 1). `messages` receives what the
// reader complained of while reading (substituted fonts, damaged streams).
std::string popplerText(const std::string& pdf, int pageNumber, std::string* messages = nullptr,
                        const std::string& password = {});
std::string ghostscriptText(const std::string& pdf, int pageNumber, std::string* messages = nullptr,
                            const std::string& password = {});

// A page as a reader draws it, upright as shown, one RGB triple a pixel.
// Positions are in points (1/72 inch) from the top-left corner of the drawn
// page.
struct Picture {
  int width = 0;
  int height = 0;
  double pixelsPerPoint = 1;
  std::vector<uint8_t> rgb;

  bool empty() const { return width <= 0 || height <= 0; }
  const uint8_t* pixel(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
  // Pixels inside the rectangle that are clearly not white.
  int inkIn(double left, double top, double right, double bottom) const;
  // The fraction of the rectangle's pixels that are ink.
  double inkFractionIn(double left, double top, double right, double bottom) const;
  // The mean colour of the ink in the rectangle, {-1,-1,-1} when there is none.
  std::vector<double> meanInkIn(double left, double top, double right, double bottom) const;
};

Picture popplerPicture(const std::string& pdf, int pageNumber, double dpi = 72, std::string* messages = nullptr,
                       const std::string& password = {});
Picture ghostscriptPicture(const std::string& pdf, int pageNumber, double dpi = 72,
                           std::string* messages = nullptr, const std::string& password = {});

// The bounds, in points, of the pixels where two pictures of one size differ
// by more than `tolerance` in any channel; {0,0,0,0} when they agree, and
// {-1,-1,-1,-1} when their sizes differ.
struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool none() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};
Bounds differingBounds(const Picture& a, const Picture& b, int tolerance = 48);

}  // namespace second_reader
