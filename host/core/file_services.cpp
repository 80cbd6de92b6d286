/*
 * Answers the application's JSON requests for open and save panels, for showing or opening a file,
 * and for whether it is writable. A panel request is turned into an options struct, the panel is
 * shown, and the chosen paths go back as "items" through a callback; the other requests return
 * their reply directly. No state is kept between requests. AddFileServices ties each function to
 * its service name.
 */
#include "host/core/file_services.h"

#include <algorithm>

#include "host/core/request_members.h"
#include "host/core/window_service.h"
#include "host/os/file_system.h"
#include "host/os/shell.h"

namespace gui {

using nlohmann::json;

namespace {

// With no path left the reply still has the member, as an empty array: {"items": []}.
json ItemsReply(std::vector<std::string> paths) {
  // A chosen item without a path of its own cannot be named to the application.
  std::erase_if(paths, [](const std::string& path) { return path.empty(); });
  return {{"items", std::move(paths)}};
}

}  // namespace

// Anything but an array, null included, gives no filters, and entries that are not strings are
// skipped. Order and duplicates are kept.
std::vector<FileTypeFilter> FileTypeFilters(const json& allowedFileTypes) {
  std::vector<FileTypeFilter> filters;
  if (!allowedFileTypes.is_array()) return filters;
  for (const json& entry : allowedFileTypes) {
    if (!entry.is_string()) continue;
    const std::string text = entry.get<std::string>();
    // Only what follows the last dot counts: "pdf" and ".pdf" both give "*.pdf", and "tar.gz"
    // gives "*.gz".
    const auto dot = text.rfind('.');
    const std::string type = dot == std::string::npos ? text : text.substr(dot + 1);
    filters.push_back({type + " files", "*." + type});
  }
  return filters;
}

namespace {

// An open panel accepts any of its types: it first lists them all at once,
// so that the files of the types after the first are not hidden until the
// user finds the panel's type menu.
std::vector<FileTypeFilter> WithAllTypesFirst(std::vector<FileTypeFilter> filters) {
  // A single filter already shows everything allowed, and an empty list must stay empty, since a
  // combined entry would have an empty pattern.
  if (filters.size() < 2) return filters;
  FileTypeFilter all{"All supported files", ""};
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string& pattern = filters[i].pattern;
    const auto sameBefore = [&](const FileTypeFilter& earlier) { return earlier.pattern == pattern; };
    // Repeated patterns enter the combined one once: pdf, png, pdf gives "*.pdf *.png", while the
    // three single filters stay in the list.
    if (std::any_of(filters.begin(), filters.begin() + static_cast<std::ptrdiff_t>(i), sameBefore)) continue;
    all.pattern += (all.pattern.empty() ? "" : " ") + pattern;
  }
  filters.insert(filters.begin(), std::move(all));
  return filters;
}

}  // namespace

// Changes no panel: it returns the folder for the options, or "" when none is given or it does not
// exist.
std::string SetPanelFolder(FileSystem& files, const std::string& dir) {
  return !dir.empty() && files.exists(dir) ? dir : std::string();
}

OpenPanelOptions OpenPanelOptionsOf(FileSystem& files, const json& request) {
  const bool multiple = RequiredBool(request, "allowsMultipleSelection");
  const bool directories = RequiredBool(request, "canChooseDirectories");
  const bool chooseFiles = RequiredBool(request, "canChooseFiles");
  const auto types = request.find("allowedFileTypes");
  // Folders are chosen only when canChooseDirectories is true and canChooseFiles is false; with
  // both false, chooseFolders is false too.
  return {.multipleSelection = multiple,
          // With both kinds allowed the panel chooses files.
          .chooseFolders = directories && !chooseFiles,
          .filters = WithAllTypesFirst(FileTypeFilters(types == request.end() ? json() : *types)),
          .folder = SetPanelFolder(files, StringOr(request, "dir"))};
}

// The filters stay as listed, without the combined entry of the open panel.
SavePanelOptions SavePanelOptionsOf(FileSystem& files, const json& request) {
  const auto types = request.find("allowedFileTypes");
  return {.filters = FileTypeFilters(types == request.end() ? json() : *types),
          .folder = SetPanelFolder(files, StringOr(request, "dir")),
          .name = StringOr(request, "nameField")};
}

// The request is read into the options before the panel is shown, so the callback holds only the
// reply.
void ShowOpenPanel(Dialogs& dialogs, FileSystem& files, const json& request, std::function<void(json)> reply) {
  dialogs.showOpenPanel(OpenPanelOptionsOf(files, request),
                        [reply = std::move(reply)](std::vector<std::string> paths) {
                          reply(ItemsReply(std::move(paths)));
                        });
}

void ShowSavePanel(Dialogs& dialogs, FileSystem& files, const json& request, std::function<void(json)> reply) {
  dialogs.showSavePanel(SavePanelOptionsOf(files, request),
                        [reply = std::move(reply)](std::vector<std::string> paths) {
                          // The save panel names one file.
                          if (paths.size() > 1) paths.resize(1);
                          // The cut to one path comes before empty ones are dropped, so an empty
                          // first path gives no items even if another followed.
                          reply(ItemsReply(std::move(paths)));
                        });
}

// The reply is an empty object whether or not there was a path to show, so it tells the
// application nothing of the outcome.
json RevealInFileBrowser(Shell& shell, const json& request) {
  const std::string url = StringOr(request, "url");
  if (!url.empty()) shell.revealInFileBrowser(url);
  return json::object();
}

json OpenWithShell(Shell& shell, const json& request) {
  const std::string url = StringOr(request, "url");
  if (!url.empty()) shell.openWithDefaultProgram(url);
  return json::object();
}

json IsWritableFile(FileSystem& files, const json& request) {
  const std::string url = StringOr(request, "url");
  // Without a path the reply lacks "writable" altogether, which differs from a false answer.
  if (url.empty()) return json::object();
  return {{"writable", files.isWritable(url)}};
}

// The handlers hold references to the dialogs, shell and file system, which must therefore outlive
// every call made through the table.
void AddFileServices(ServiceTable& services, Dialogs& dialogs, Shell& shell, FileSystem& files) {
  services.Add("/OpenPanel.Open", [&dialogs, &files](const json& request, Window&, ReplyMembers reply) {
    ShowOpenPanel(dialogs, files, request, std::move(reply));
  });
  services.Add("/SavePanel.Open", [&dialogs, &files](const json& request, Window&, ReplyMembers reply) {
    ShowSavePanel(dialogs, files, request, std::move(reply));
  });
  services.AddImmediate("/FileViewer.Open",
                        [&shell](const json& request) { return RevealInFileBrowser(shell, request); });
  services.AddImmediate("/File.Open", [&shell](const json& request) { return OpenWithShell(shell, request); });
  services.AddImmediate("/File.IsWritableFile",
                        [&files](const json& request) { return IsWritableFile(files, request); });
}

}  // namespace gui
