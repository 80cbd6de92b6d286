#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gui {

// One entry of a panel's type list, such as "pdf files" with "*.pdf".
struct FileTypeFilter {
  std::string name;
  std::string pattern;
  bool operator==(const FileTypeFilter&) const = default;
};

struct OpenPanelOptions {
  bool multipleSelection = false;
  // Folders instead of files.
  bool chooseFolders = false;
  // In order; the first is selected. None shows every file.
  std::vector<FileTypeFilter> filters;
  // The folder the panel opens in; "" leaves it to the panel.
  std::string folder;
  bool operator==(const OpenPanelOptions&) const = default;
};

struct SavePanelOptions {
  std::vector<FileTypeFilter> filters;
  std::string folder;
  // The name proposed in the panel's name field; "" proposes none.
  std::string name;
  bool operator==(const SavePanelOptions&) const = default;
};

// The chosen paths, in the panel's order; none when the user cancelled.
using PanelDone = std::function<void(std::vector<std::string> paths)>;

// File panels. The user chooses while the event loop runs on: showing
// returns at once and `done` runs once, later, on the main thread.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void showOpenPanel(const OpenPanelOptions& options, PanelDone done) = 0;
  // The path comes back as the user typed it: no suffix is added.
  virtual void showSavePanel(const SavePanelOptions& options, PanelDone done) = 0;
};

}  // namespace gui
