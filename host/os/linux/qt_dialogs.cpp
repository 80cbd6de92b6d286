#include "host/os/linux/qt_dialogs.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QFileDialog>
#include <utility>
#include <vector>

namespace gui {
namespace {

QStringList NameFilters(const std::vector<FileTypeFilter>& filters) {
  QStringList names;
  for (const FileTypeFilter& filter : filters) {
    names.append(QString::fromStdString(filter.name + " (" + filter.pattern + ")"));
  }
  return names;
}

QFileDialog* MakePanel(const std::vector<FileTypeFilter>& filters, const QString& folder) {
  auto* panel = new QFileDialog;
  panel->setOption(QFileDialog::DontUseNativeDialog);
  if (!filters.empty()) {
    const QStringList names = NameFilters(filters);
    panel->setNameFilters(names);
    panel->selectNameFilter(names.front());
  }
  panel->setDirectory(folder);
  return panel;
}

}  // namespace

class QtDialogs::OpenPanels {
 public:
  ~OpenPanels() {
    for (const QPointer<QFileDialog>& panel : panels_) {
      if (!panel) continue;
      panel->disconnect();
      delete panel.data();
    }
  }

  // Where a panel opens when the application names no folder: where the
  // user last chose something in a panel of this run, else the documents
  // folder, else home. Left alone, Qt's panel opens in the process's working
  // folder, which means nothing to the user.
  QString startFolder(const std::string& given) const {
    if (!given.empty()) return QString::fromStdString(given);
    const QString places[] = {lastFolder_,
                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    for (const QString& place : places) {
      if (!place.isEmpty() && QFileInfo(place).isDir()) return place;
    }
    return QDir::homePath();
  }

  // Shows the panel above the window in front, and answers once when it closes.
  void open(QFileDialog* panel, PanelDone done) {
    std::erase_if(panels_, [](const QPointer<QFileDialog>& shown) { return shown.isNull(); });
    panels_.emplace_back(panel);
    done = [this, answer = std::move(done)](std::vector<std::string> paths) {
      if (!paths.empty()) lastFolder_ = QFileInfo(QString::fromStdString(paths.front())).absolutePath();
      answer(std::move(paths));
    };
    QObject::connect(panel, &QDialog::finished, panel, [panel, done = std::move(done)](int result) mutable {
      // A panel closed again before it is gone finishes again; its request
      // has had its one answer.
      if (!done) return;
      std::vector<std::string> paths;
      if (result == QDialog::Accepted) {
        for (const QString& file : panel->selectedFiles()) paths.push_back(file.toStdString());
      }
      // The panel is inside its own signal.
      panel->deleteLater();
      std::exchange(done, nullptr)(std::move(paths));
    });
    panel->winId();
    if (QWindow* front = QGuiApplication::focusWindow(); front && panel->windowHandle()) {
      panel->windowHandle()->setTransientParent(front);
    }
    panel->open();
  }

 private:
  std::vector<QPointer<QFileDialog>> panels_;
  // The folder of the first path chosen in the panel last accepted.
  QString lastFolder_;
};

QtDialogs::QtDialogs() : open_(std::make_unique<OpenPanels>()) {}

QtDialogs::~QtDialogs() = default;

void QtDialogs::showOpenPanel(const OpenPanelOptions& options, PanelDone done) {
  QFileDialog* panel = MakePanel(options.filters, open_->startFolder(options.folder));
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  if (options.chooseFolders) {
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
  } else {
    panel->setFileMode(options.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  open_->open(panel, std::move(done));
}

void QtDialogs::showSavePanel(const SavePanelOptions& options, PanelDone done) {
  QFileDialog* panel = MakePanel(options.filters, open_->startFolder(options.folder));
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  if (!options.name.empty()) panel->selectFile(QString::fromStdString(options.name));
  open_->open(panel, std::move(done));
}

}  // namespace gui
