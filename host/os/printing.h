#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gui {

// The printer a user chose, for one print job. One thread at a time uses it;
// the job's thread need not be the one that chose it.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;

  // The file the document is printed into; empty for a printer.
  virtual std::string outputFile() = 0;
  // Starts the printed document; false when the printer refuses it.
  virtual bool begin(const std::string& documentName) = 0;
  // The printable area in the printer's pixels.
  virtual int areaWidth() = 0;
  virtual int areaHeight() = 0;
  // Starts the next sheet; false when the printer cannot.
  virtual bool startPage() = 0;
  // Draws packed B, G, R, A rows of `width` x `height` pixels (alpha not
  // read) into the rectangle at (x, y) of `drawnWidth` x `drawnHeight` pixels
  // of the printable area.
  virtual void drawPicture(const std::uint8_t* bgra, int width, int height, int x, int y, int drawnWidth,
                           int drawnHeight) = 0;
  // Ends the document and hands it to the printer; false when the document
  // could not be finished (a file not written).
  virtual bool end() = 0;
  // Stops a started document short: a file printed into keeps what it held
  // before the job, or stays away when it was new.
  virtual void cancel() = 0;
};

// What the user chose in the print dialog.
struct PrintChoice {
  std::unique_ptr<PrintDevice> device;
  // Pages counted from 1, as the dialog shows them; all pages unless a
  // range was chosen.
  bool pageRange = false;
  int firstPage = 0;
  int lastPage = 0;
  int copies = 1;
  bool collate = false;
  // Last page first.
  bool reverse = false;
};

// The system's print dialog.
class Printing {
 public:
  virtual ~Printing() = default;

  // Main thread: shows the dialog for a document of `pageCount` pages without
  // waiting for it; `done` runs on the main thread with the choice, or
  // nothing when the user cancelled.
  virtual void showPrintDialog(int pageCount, std::function<void(std::optional<PrintChoice>)> done) = 0;
  // Main thread: closes every dialog still shown as if cancelled.
  virtual void cancelDialogs() = 0;
  // Main thread: tells the user, without waiting, why a document was not
  // printed.
  virtual void showPrintError(const std::string& title, const std::string& text) = 0;
};

}  // namespace gui
