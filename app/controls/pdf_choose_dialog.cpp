#include "controls/pdf_choose_dialog.h"

#include <list>
#include <memory>

#include "controls/get_password_dialog.h"
#include "pdf/src/processor_passwords.h"
#include "ui/widgets/text_editing_controller.h"
#include "window.h"

namespace folivra {
namespace {

// One chosen file and the password found for it.
struct Item {
  std::string path;
  std::string password;
};

}  // namespace

ui::Future<std::vector<URI>> showPDFChooseDialog(bool allowsMultipleSelection, ProcessorPasswords& processor) {
  OpenPanelOptions options;
  options.allowedFileTypes = {"pdf"};
  options.allowsMultipleSelection = allowsMultipleSelection;
  std::vector<std::string> paths = co_await ApplicationWindow::instance().showOpenPanel(std::move(options));
  if (paths.empty()) co_return {};

  // Items keep their places while the pending list points at them.
  std::list<Item> items;
  std::list<Item*> pending;
  for (const std::string& path : paths) {
    Item& item = items.emplace_back(Item{path, ""});
    if (co_await processor.isEncrypted(path)) pending.push_back(&item);
  }

  bool lastVerified = true;
  while (!pending.empty()) {
    Item& item = *pending.front();
    // Looked up for every question: the screen may have gone meanwhile.
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    ui::BuildContext* context = window ? window->rootContext() : nullptr;
    if (!context) co_return {};
    GetPasswordDialog::Args question;
    question.path = item.path;
    question.showError = !lastVerified;
    question.controller = std::make_shared<ui::TextEditingController>();
    std::optional<std::string> answer = co_await GetPasswordDialog::show(*context, std::move(question));
    if (!answer) co_return {};
    lastVerified = co_await processor.verifyPassword(item.path, *answer);
    if (!lastVerified) continue;
    item.password = *answer;
    pending.pop_front();
    // The same password may open the other locked files: they are not asked.
    for (auto it = pending.end(); it != pending.begin();) {
      --it;
      if (co_await processor.verifyPassword((*it)->path, *answer)) {
        (*it)->password = *answer;
        it = pending.erase(it);
      }
    }
  }

  std::vector<URI> chosen;
  for (const Item& item : items) chosen.push_back(URI{item.path, item.password});
  co_return chosen;
}

}  // namespace folivra
