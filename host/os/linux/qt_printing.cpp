#include "host/os/linux/qt_printing.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/file_creation_mask.h"
#include "common/link_target.h"

namespace gui {
struct QtPrintDevice::Painting {
  QPainter painter;
};

QtPrintDevice::QtPrintDevice(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
  // The job prints its own copies, in its own order.
  printer_->setCopyCount(1);
  printer_->setCollateCopies(false);
}

QtPrintDevice::~QtPrintDevice() {
  if (painting_ && painting_->painter.isActive()) painting_->painter.end();
  discardPartialFile();
}

std::string QtPrintDevice::outputFile() { return printer_->outputFileName().toStdString(); }

bool QtPrintDevice::begin(const std::string& documentName) {
  printer_->setDocName(QString::fromStdString(documentName));
  if (const std::string chosen = outputFile(); !chosen.empty() && !printIntoPartialFile(chosen)) return false;
  painting_ = std::make_unique<Painting>();
  if (painting_->painter.begin(printer_.get())) return true;
  discardPartialFile();
  return false;
}

bool QtPrintDevice::printIntoPartialFile(const std::string& chosen) {
  // Through a link, the file it names is printed into and the link kept.
  std::error_code unfollowed;
  const std::filesystem::path target = folivra::fileNamedBy(chosen, unfollowed);
  if (unfollowed) return false;
  // The target's extension, by which the printer picks its output format.
  const std::string extension = target.extension().string();
  std::string partial = (target.parent_path() / (".folivra-print-XXXXXX" + extension)).string();
  const int descriptor = ::mkostemps(partial.data(), int(extension.size()), O_CLOEXEC);
  if (descriptor < 0) return false;
  // A file replaced keeps its permissions; a new one gets those of any new
  // file. A file system without permissions (FAT) refuses them, harmlessly.
  struct stat existing {};
  const mode_t mode =
      ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0666 & ~folivra::fileCreationMask();
  (void)::fchmod(descriptor, mode);
  ::close(descriptor);
  target_ = target;
  partial_ = std::move(partial);
  printer_->setOutputFileName(QString::fromStdString(partial_));
  return true;
}

void QtPrintDevice::discardPartialFile() {
  if (!partial_.empty()) ::unlink(partial_.c_str());
  partial_.clear();
}

int QtPrintDevice::areaWidth() { return printer_->pageLayout().paintRectPixels(printer_->resolution()).width(); }

int QtPrintDevice::areaHeight() { return printer_->pageLayout().paintRectPixels(printer_->resolution()).height(); }

bool QtPrintDevice::startPage() {
  // Beginning the painter started the first sheet.
  if (std::exchange(firstPage_, false)) return true;
  return printer_->newPage();
}

void QtPrintDevice::drawPicture(const std::uint8_t* bgra, int width, int height, int x, int y, int drawnWidth,
                                int drawnHeight) {
  if (!painting_) return;
  // Format_RGB32 is stored as B, G, R, A bytes on little-endian machines.
  const QImage picture(bgra, width, height, qsizetype(width) * 4, QImage::Format_RGB32);
  painting_->painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painting_->painter.drawImage(QRect(x, y, drawnWidth, drawnHeight), picture);
}

bool QtPrintDevice::end() {
  if (!painting_) return false;
  const bool ended = painting_->painter.end();
  if (partial_.empty()) return ended;
  // On disk before it takes the target's place.
  const int descriptor = ::open(partial_.c_str(), O_RDONLY | O_CLOEXEC);
  const bool kept = descriptor >= 0 && ::fsync(descriptor) == 0;
  if (descriptor >= 0) ::close(descriptor);
  if (ended && kept && ::rename(partial_.c_str(), target_.c_str()) == 0) {
    partial_.clear();
    return true;
  }
  discardPartialFile();
  return false;
}

void QtPrintDevice::cancel() {
  // A printer may take the sheets already sent; a file is left as it was.
  if (painting_ && painting_->painter.isActive()) {
    printer_->abort();
    painting_->painter.end();
  }
  discardPartialFile();
}

PrintChoice ChoiceOfPrinter(const QPrinter& chosen) {
  PrintChoice made;
  made.pageRange = chosen.printRange() == QPrinter::PageRange;
  made.firstPage = chosen.fromPage();
  made.lastPage = chosen.toPage();
  made.copies = std::max(chosen.copyCount(), 1);
  made.collate = chosen.collateCopies();
  // The dialog's Reverse leaves the order to the program that prints.
  made.reverse = chosen.pageOrder() == QPrinter::LastPageFirst;
  return made;
}

QtPrinting::~QtPrinting() { cancelDialogs(); }

void QtPrinting::showPrintDialog(int pageCount, std::function<void(std::optional<PrintChoice>)> done) {
  auto printer = std::make_shared<std::unique_ptr<QPrinter>>(std::make_unique<QPrinter>(QPrinter::HighResolution));
  auto* dialog = new QPrintDialog(printer->get());
  dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog->setMinMax(1, std::min(pageCount, 65535));
  dialogs_.push_back(dialog);
  // The printer goes to the job only once the dialog, which uses it, is gone.
  auto choice = std::make_shared<std::optional<PrintChoice>>();
  QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, choice, &chosen = **printer](int result) {
    std::erase(dialogs_, dialog);
    if (result == QDialog::Accepted) *choice = ChoiceOfPrinter(chosen);
    dialog->deleteLater();
  });
  QObject::connect(dialog, &QObject::destroyed,
                   [choice, printer, done = std::move(done)] {
                     if (*choice) (*choice)->device = std::make_unique<QtPrintDevice>(std::move(*printer));
                     done(std::move(*choice));
                   });
  dialog->open();
}

void QtPrinting::showPrintError(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "Folivra: %s %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), QString::fromStdString(title),
                              QMessageBox::Ok);
  box->setObjectName("printError");
  box->setInformativeText(QString::fromStdString(text));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Modeless, as the print dialog: the window stays usable.
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void QtPrinting::cancelDialogs() {
  // Each rejection removes its dialog from the list.
  while (!dialogs_.empty()) dialogs_.back()->reject();
}

}  // namespace gui
