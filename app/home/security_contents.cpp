/*
 * Gives the listed files a new password or takes their passwords away, one file at a time, each
 * into a reserved temporary result that is saved later. A start fixes the password for the whole
 * run; the loop then writes a file, checks what was written and marks the item done or failed
 * before it goes to the next. Removing passwords is the same run with an empty password. Run
 * numbers are compared after the waits, because a reset, a new run or a closed page may have come
 * in between.
 */
#include "home/security_contents.h"

#include <filesystem>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/logger.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/set_password_widget.h"
#include "home/home_blocks.h"
#include "l10n/app_localizations.h"
#include "pdf/src/processor.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

namespace {

// Copies the file onto the reserved result; false when the copy failed.
bool copyFile(const std::string& source, const std::string& output) {
  // A copy that throws is turned into false here, so one bad file is marked as failed and the run
  // can go on to the next.
  try {
    copyFileAtomically(source, output);
    return true;
  } catch (const std::exception& error) {
    Logger::warn(std::string("Copying a file for protection failed: ") + error.what());
    return false;
  }
}

}  // namespace

std::unique_ptr<ui::StateBase> SecurityContents::createState() const {
  return std::make_unique<SecurityContentsState>();
}

SecurityContentsState::SecurityContentsState()
    : setPasswordController_(std::make_shared<SetPasswordController>([this] { return running(); },
                                                                      [this] {
                                                                        // The Encrypt button follows the fields.
                                                                        if (mounted()) setState();
                                                                      })) {}

SecurityContentsState::~SecurityContentsState() = default;

// The lock mark follows the password an item was listed with: an empty one means that the file
// opens without any.
void SecurityContentsState::didChangeItems() {
  for (const HomeFileItemPtr& listed : items()) {
    if (auto* item = dynamic_cast<ProtectItem*>(listed.get())) item->encrypted = !item->password.empty();
  }
}

void SecurityContentsState::onReset() { setPasswordController_->reset(); }

// While passwords are being removed the fields are empty on purpose, so whether they match is not
// asked.
ui::Future<bool> SecurityContentsState::shouldStart() {
  return ui::Future<bool>::fromValue(removing_ || setPasswordController_->passwordsMatched);
}

void SecurityContentsState::removePasswords() {
  // The emptied field is what startImpl reads as the new password, so this must come before the
  // start.
  onReset();
  // Read by shouldStart as start begins, before it first waits.
  removing_ = true;
  ui::unawaited(start());
  // Lowered at once, so that the next press of Encrypt is again held to matching fields.
  removing_ = false;
}

void SecurityContentsState::startImpl() {
  std::uint64_t number = beginRun();
  // Read once per run: every file gets the same password, and the save later compares against this
  // one and not against what the fields hold by then.
  newPassword_ = setPasswordController_->textController->text();
  ui::unawaited(run(number));
}

ui::Future<void> SecurityContentsState::run(std::uint64_t run) {
  // A copy of the list, so the loop stays valid if the list changes during a wait; the items
  // themselves are shared with it.
  std::vector<HomeFileItemPtr> listed = items();
  for (const HomeFileItemPtr& entry : listed) {
    // A cancel is noticed here, between two files, so no file is left half processed.
    if (!runGoesOn(run)) co_return;
    if (auto item = std::dynamic_pointer_cast<ProtectItem>(entry)) co_await encryptItem(item, run);
  }
  // A cancel that came during the last file does not stop the run here: all files have been
  // handled, so it ends as usual. Only a run that is no longer the current one leaves without a
  // message.
  if (!isCurrentRun(run)) co_return;
  const AppLocalizations& texts = AppLocalizations::of(context());
  std::string message = std::string(texts.successfully()) + " " + std::string(texts.encrypt()) + " " +
                        std::to_string(listed.size()) + " " + std::string(texts.files()) + "!";
  co_await endRun(std::move(message));
}

ui::Future<bool> SecurityContentsState::saveImpl(std::optional<std::string> folder) {
  // The moves come first, since only after them is it known where each result was placed.
  const bool saved = co_await BatchResultState::saveImpl(std::move(folder));
  // A source its result replaced opens with this run's password from now
  // on: after a save that failed for another file, the list stays, and a
  // next run must open that source with the password it has now.
  for (const HomeFileItemPtr& listed : items()) {
    auto* item = dynamic_cast<ProtectItem*>(listed.get());
    // Without a result path the item had nothing to save.
    if (!item || item->tempOutputURL.empty()) continue;
    const std::optional<std::filesystem::path> placed = savedPlace(item->tempOutputURL);
    // Both paths are normalized as text, without asking the file system, so "/a/./b.pdf" and
    // "/a/b.pdf" count as the same place. A result saved into another folder leaves the source and
    // its password as they were.
    if (placed && placed->lexically_normal() == std::filesystem::path(item->url).lexically_normal()) {
      item->password = newPassword_;
    }
  }
  co_return saved;
}

ui::Future<bool> SecurityContentsState::copyToResult(std::string source, std::string output) {
  // The job owns both paths, as it may run after this function has returned.
  std::function<bool()> copy = [source = std::move(source), output = std::move(output)] { return copyFile(source, output); };
  return worker().run(std::move(copy));
}

// Goes through fixed steps: note the source, reserve a path, write, measure, check the pages, and
// only then set the item's state. A failure in one step skips the later checks and ends in
// failItem.
ui::Future<void> SecurityContentsState::encryptItem(std::shared_ptr<ProtectItem> item, std::uint64_t run) {
  // Before the engine or the copy reads it.
  co_await noteSource(item);
  std::string output = co_await reserveResultPath();
  // A cancel lets the file under way finish.
  if (!isCurrentRun(run)) co_return;
  // Stored even when empty, which saveImpl takes as no result.
  item->tempOutputURL = output;
  bool written = false;
  if (output.empty()) {
    written = false;
  } else if (item->password == newPassword_) {
    // It has the wanted password already, or none and none is wanted.
    written = co_await copyToResult(item->url, output);
  } else {
    written = co_await Processor::instance().setPassword(item->url, item->password, newPassword_, output);
  }
  if (!isCurrentRun(run)) {
    // The engine or the copy may have written it after the page went or a
    // new run deleted this run's results.
    if (!output.empty()) discardLateResult(output);
    co_return;
  }
  // Minus one stands for a file that was not written. An empty file, of length 0, fails the same
  // test below.
  std::int64_t length = -1;
  if (written) length = co_await resultLength(output);
  if (!isCurrentRun(run)) co_return;
  // A file of some length is not enough: the result is also checked against the item under the new
  // password, and a refusal is turned into the same -1.
  if (length > 0 && !co_await resultHoldsPagesOf(*item, output, newPassword_)) length = -1;
  if (!isCurrentRun(run)) co_return;
  setState([&] {
    if (length > 0) {
      item->done = true;
      // From here on the lock shows the state of the result: shown after a password was set,
      // hidden after one was removed.
      item->encrypted = !newPassword_.empty();
    } else {
      failItem(*item);
    }
  });
}

ui::WidgetRef SecurityContentsState::buildContent(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const bool idle = !running();
  // Needs files and an idle tool but no matching fields, unlike Encrypt, whose button below
  // follows passwordsMatched just as shouldStart does.
  ui::WidgetRef removeButton = HomeButton({.label = std::string(texts.removePassword()),
                                           .width = 146,
                                           .enabled = idle && !items().empty(),
                                           .onPressed = [this] { removePasswords(); }});
  return HomeSectionContainer({.children = {
                                   buildInputSection([this](std::optional<int> index,
                                                            const HomeFileItemPtr& item) { return row(index, item); },
                                                     {.subLabel = localizedLowerCase(texts.batch(), texts.localeName())}),
                                   ui::SizedBox({.height = 24}),
                                   ui::Center({.child = ui::SizedBox({
                                                   .width = 380,
                                                   .child = SetPasswordWidget({
                                                       .controller = setPasswordController_,
                                                       .insets = ui::EdgeInsets::all(16),
                                                       .borderColor = ThemeEx::of(context).borderColor,
                                                   }),
                                               })}),
                                   buildSubmitSection(std::string(texts.encrypt()), 80, std::move(removeButton),
                                                      setPasswordController_->passwordsMatched),
                               }});
}

ui::WidgetRef SecurityContentsState::row(std::optional<int> index, const HomeFileItemPtr& entry) {
  const AppLocalizations& texts = AppLocalizations::of(context());
  auto item = std::dynamic_pointer_cast<ProtectItem>(entry);
  // No index means the header row, which shows titles in place of the path and the status.
  ui::WidgetRef status = !index || !item ? ui::WidgetRef(ui::Center({.child = lvText(std::string(texts.status()), true)}))
                                         : statusField(*item);
  return ui::Row({.children = {ui::Expanded({.child = lvText(item && index ? item->url : std::string(texts.path()),
                                                             !index || !item)}),
                               ui::SizedBox({.width = 8}),
                               ui::SizedBox({.width = 86, .child = std::move(status)}),
                               ui::SizedBox({.width = 8}),
                               buildRemoveItemButton(index ? entry : nullptr)}});
}

ui::WidgetRef SecurityContentsState::statusField(const ProtectItem& item) {
  // The lock is made invisible instead of being left out, so the result mark stays in the same
  // place in every row.
  return ui::Row({
      .mainAxisAlignment = ui::MainAxisAlignment::center,
      .children = {ui::Opacity({.opacity = item.encrypted ? 1 : 0,
                                .child = SVGIcon({.name = "lock-1", .color = Greys::g500, .size = 13})}),
                   ui::SizedBox({.width = 8}),
                   batchResultMark(item)},
  });
}

}  // namespace folivra
