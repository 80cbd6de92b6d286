#include "host/os/linux/qt_printing.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <cstdio>

#include "common/replacement_file.h"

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
  partial_.reset();
}

std::string QtPrintDevice::outputFile() { return printer_->outputFileName().toStdString(); }

bool QtPrintDevice::begin(const std::string& documentName) {
  printer_->setDocName(QString::fromStdString(documentName));
  if (const std::string chosen = outputFile(); !chosen.empty() && !printIntoPartialFile(chosen)) return false;
  painting_ = std::make_unique<Painting>();
  if (painting_->painter.begin(printer_.get())) return true;
  partial_.reset();
  return false;
}

bool QtPrintDevice::printIntoPartialFile(const std::string& chosen) {
  // Through a link, the file it names is printed into and the link kept.
  // The printer opens the file by its name, and picks its output format by
  // the name's extension: the target's.
  auto partial =
      std::make_unique<folivra::ReplacementFile>(chosen, folivra::ReplacementFile::Naming::keepingExtension);
  if (!partial->made()) return false;
  printer_->setOutputFileName(QString::fromStdString(partial->path()));
  // A name that is not text (bytes of no encoding) comes back from Qt as
  // another name: the printer would write elsewhere, and the empty partial
  // file would replace the target.
  if (printer_->outputFileName().toStdString() != partial->path()) return false;
  chosen_ = chosen;
  partial_ = std::move(partial);
  return true;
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
  if (!partial_) return ended;
  const bool replaced = ended && partial_->replace(chosen_);
  partial_.reset();
  return replaced;
}

void QtPrintDevice::cancel() {
  // A printer may take the sheets already sent; a file is left as it was.
  if (painting_ && painting_->painter.isActive()) {
    printer_->abort();
    painting_->painter.end();
  }
  partial_.reset();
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
