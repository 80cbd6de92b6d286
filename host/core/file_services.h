#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/os/dialogs.h"

namespace gui {

class FileSystem;
class ServiceTable;
class Shell;

// The panels' type list from "allowedFileTypes": one filter for each string,
// its type the text behind the string's last "." ("pdf", ".pdf" and "x.pdf"
// all give "pdf files" with "*.pdf"), in order. Other elements, and a value
// that is not an array, give none.
std::vector<FileTypeFilter> FileTypeFilters(const nlohmann::json& allowedFileTypes);

// The folder a panel opens in: "dir" when it names an existing place, else "".
std::string SetPanelFolder(FileSystem& files, const std::string& dir);

// "/OpenPanel.Open": the three booleans are required.
OpenPanelOptions OpenPanelOptionsOf(FileSystem& files, const nlohmann::json& request);
// "/SavePanel.Open".
SavePanelOptions SavePanelOptionsOf(FileSystem& files, const nlohmann::json& request);

// Each answers {"items": paths} once the user has closed the panel.
void ShowOpenPanel(Dialogs& dialogs, FileSystem& files, const nlohmann::json& request,
                   std::function<void(nlohmann::json)> reply);
void ShowSavePanel(Dialogs& dialogs, FileSystem& files, const nlohmann::json& request,
                   std::function<void(nlohmann::json)> reply);

// "url" (a missing one counts as empty) is left alone when empty; {}.
nlohmann::json RevealInFileBrowser(Shell& shell, const nlohmann::json& request);
nlohmann::json OpenWithShell(Shell& shell, const nlohmann::json& request);
// {"writable": bool}, or {} for an empty "url".
nlohmann::json IsWritableFile(FileSystem& files, const nlohmann::json& request);

// "/OpenPanel.Open", "/SavePanel.Open", "/FileViewer.Open", "/File.Open" and
// "/File.IsWritableFile".
void AddFileServices(ServiceTable& services, Dialogs& dialogs, Shell& shell, FileSystem& files);

}  // namespace gui
