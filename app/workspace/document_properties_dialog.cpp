/*
 * Shows a document's file facts and metadata, and writes changed entries back. Loading waits first
 * for the file size, computed on a worker, then for the entries from the document; until both are
 * in, the dialog builds an empty box. From then on `entries_` is the baseline that the text fields
 * are compared with. The write-back has two callers, the document through a lent callback and the
 * state's own dispose, and each write moves the baseline forward so that the later one sends only
 * newer edits.
 */
#include "workspace/document_properties_dialog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/selectable_text.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text_field.h"

namespace folivra {

namespace {

// Shared by the header's padding, the gap between label and value and the space after the value,
// so changing it shifts all of them together.
constexpr double kInset = 20;

// A date entry; an empty one (absent, or the empty answer of a failed
// request) is no date, without the warning an unreadable one gives.
std::optional<LocalDateTime> readDate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return tryParsePDFDate(text);
}

}  // namespace

// Numbers are padded with zeros, so month 3 prints as "03". The ".000" is fixed text, not a
// fraction taken from the date. With a four-digit year the result has 23 characters, well within
// the buffer.
std::string documentDateText(const std::optional<LocalDateTime>& date) {
  if (!date) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.000", date->year, date->month, date->day, date->hour,
                date->minute, date->second);
  return text;
}

// Built at the first call and kept for the life of the program, so the reference stays valid.
// `load` makes one field per key here, and `build` looks its four fields up with `at`, which
// throws for a missing key: a key taken out here must leave `build` too.
const std::vector<std::string>& DocumentPropertiesDialog::editableKeys() {
  static const std::vector<std::string> keys = {"Title", "Author", "Subject", "Keywords"};
  return keys;
}

// The worker is created here because the header only declares its class, and `make_shared` needs
// the full type.
DocumentPropertiesDialogState::DocumentPropertiesDialogState() : worker_(std::make_shared<BackgroundWorker>()) {}
DocumentPropertiesDialogState::~DocumentPropertiesDialogState() = default;

// The write-back is lent under `this`, the same key that dispose uses to take it back. Lending it
// before loading has finished does no harm, as `writeBack` completes at once until `loaded_` is
// set.
void DocumentPropertiesDialogState::initState() {
  ui::unawaited(load(), "DocumentPropertiesDialog.load");
  widget().editor->document().heldMetaEntries().lend(this, [this] { return writeBack(); });
}

// Keeps its own reference to the editor, so the document outlasts both waits even if the dialog
// closes in the meantime.
ui::Future<void> DocumentPropertiesDialogState::load() {
  std::shared_ptr<Editor> editor = widget().editor;
  const std::string url = editor->document().uri().url;
  // The url is captured by value, so the job on the worker touches nothing of the dialog. The
  // overload with an error code does not throw, and a file that cannot be measured counts as 0
  // bytes.
  std::function<std::int64_t()> readSize = [url] {
    std::error_code error;
    std::uintmax_t bytes = std::filesystem::file_size(url, error);
    return error ? std::int64_t{0} : static_cast<std::int64_t>(bytes);
  };
  std::int64_t size = co_await worker_->run(std::move(readSize));
  std::map<std::string, std::string> entries = co_await editor->document().getMetaEntries();
  // The dialog may have closed during either wait. Nothing is stored then and `loaded_` stays
  // false.
  if (!mounted()) co_return;
  setState([&] {
    name_ = std::filesystem::path(url).filename().string();
    fileSize_ = bytesToString(size);
    // Indexing the map adds an empty string for an absent key, which `readDate` turns into no
    // date. The loop below does the same for the editable keys, so an untouched field equals its
    // entry and is not counted as changed.
    created_ = readDate(entries["CreationDate"]);
    modified_ = readDate(entries["ModDate"]);
    for (const std::string& key : DocumentPropertiesDialog::editableKeys())
      fields_[key] = std::make_shared<ui::TextEditingController>(entries[key]);
    // Moved only now, because the lines above still read from the local map.
    entries_ = std::move(entries);
    // Set in the same step as the fields, since both `build` and `writeBack` take it as the sign
    // that they exist.
    loaded_ = true;
  });
}

// The callback is taken back first, so the document no longer holds one into a state that is going
// away. `writeBack` is a plain function, not a coroutine: it reads the fields and makes the
// request before it returns, and only the returned future runs on after dispose.
void DocumentPropertiesDialogState::dispose() {
  widget().editor->document().heldMetaEntries().takeBack(this);
  ui::unawaited(writeBack(), "DocumentPropertiesDialog.writeBack");
}

// Writes only the editable entries whose text differs from what was read or
// last written; a dialog closed before loading has finished writes nothing.
ui::Future<void> DocumentPropertiesDialogState::writeBack() {
  if (!loaded_) return ui::Future<void>::fromValue();
  std::map<std::string, std::string> changed;
  for (const auto& [key, field] : fields_) {
    // With "Draft" read as the title and "Final" typed, only Title goes into the map. A field
    // emptied by the user counts as a change to "", while one typed back to its old text does not
    // count.
    if (field->text() != entries_[key]) changed[key] = field->text();
  }
  // Moves the baseline to the text being sent. If the document calls the lent write-back and
  // dispose follows with no more typing, the second call finds "Final" equal to "Final" and has no
  // entry to send.
  for (const auto& [key, text] : changed) entries_[key] = text;
  return widget().editor->document().setMetaEntries(changed);
}

ui::WidgetRef DocumentPropertiesDialogState::build(ui::BuildContext& context) {
  // Needed as a guard as well as a placeholder: `fields_` is empty until loading ends, and the
  // lookups below would throw.
  if (!loaded_) return ui::SizedBox::expand();
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  // The label in a third of the width, the value in the rest.
  const auto row = [&](std::string_view label, ui::WidgetRef value) -> ui::WidgetRef {
    // The flex shares apply to what the two fixed gaps leave: of 340 inside the padding, 40 go to
    // the gaps, 100 to the label and 200 to the value.
    return ui::Padding({.padding = ui::EdgeInsets::symmetric(0, 4),
                        .child = ui::Row({.children = {
                                              ui::Expanded({.flex = 1,
                                                            .child = ui::Text(std::string(label) + ":",
                                                                              {.style = {.color = ex.secondaryTextColor},
                                                                               .textAlign = ui::TextAlign::right})}),
                                              ui::SizedBox({.width = kInset}),
                                              ui::Expanded({.flex = 2, .child = std::move(value)}),
                                              ui::SizedBox({.width = kInset}),
                                          }})});
  };
  // An empty value still gets its row, so a document without a date or a creator shows the label
  // with nothing beside it.
  const auto readOnly = [&](std::string_view label, std::string value) {
    return row(label, ui::SelectableText(std::move(value)));
  };
  // The controller belongs to the state and not to the widget built here, so typed text survives a
  // rebuild. `key` has to be one of `editableKeys`.
  const auto editable = [&](std::string_view label, const std::string& key) {
    return row(label,
               ui::Container({
                   .alignment = ui::Alignment::centerLeft(),
                   .padding = ui::EdgeInsets::symmetric(6, 0),
                   .decoration =
                       ui::BoxDecoration{.color = ex.fieldColor,
                                         .border = ui::Border::all({.color = ex.borderColor, .width = 0.5}),
                                         .borderRadius = ui::BorderRadius::circular(4)},
                   .height = 28,
                   .child = ui::TextField({
                       .controller = fields_.at(key),
                       .style = {.color = ex.textColor, .fontSize = 13},
                       .border = false,
                       .contentPadding = ui::EdgeInsets::zero(),
                       // Enter does nothing: the text is written when the
                       // dialog closes, and the entry keeps the focus.
                       .textInputAction = ui::TextInputAction::none,
                       .cursorColor = ex.textColor,
                   }),
               }));
  };
  // Used for just two corners of the lower panel; the other two stay square where it meets the
  // dividing line.
  const ui::Radius round = ui::Radius::circular(8);
  // This node is absent while loading, so it asks for the focus when the loaded content first
  // appears. In the header, the empty box of width 24 matches the close button's 24 on the other
  // side and so keeps the title centred.
  return ui::Focus({
      .autofocus = true,
      .debugLabel = "DocumentPropertiesDialogFocus",
      .child = ui::Column({.children = {
          ui::Padding({.padding = ui::EdgeInsets::all(kInset),
                       .child = ui::Row({.children = {
                                             ui::SizedBox({.width = 24}),
                                             ui::Expanded({.child = ui::Center({.child = ui::Text(
                                                                                    std::string(texts.documentProperties()),
                                                                                    {.style = {.color = ex.secondaryTextColor}})})}),
                                             MyIconButton({
                                                 .icon = SVGIcon({.name = "arrow-right-1", .size = 16}),
                                                 .padding = ui::EdgeInsets::zero(),
                                                 .borderRadius = 12,
                                                 .onPressed = [close = dialogCloser(context)] { close({}); },
                                                 .constraints = ui::BoxConstraints::tight({24, 24}),
                                             }),
                                         }})}),
          ui::SizedBox({.height = 4}),
          // The values that cannot be changed take a click, to be copied,
          // but no Tab stop: Tab goes straight to the entries.
          ui::Focus({.canRequestFocus = false,
                     .skipTraversal = true,
                     .descendantsAreTraversable = false,
                     .debugLabel = "DocumentPropertiesReadOnly",
                     .child = ui::Padding({.padding = ui::EdgeInsets::symmetric(0, kInset),
                                           .child = ui::Column({.children = {
                                                                    readOnly(texts.name(), name_),
                                                                    readOnly(texts.size(), fileSize_),
                                                                    readOnly(texts.createDate(), documentDateText(created_)),
                                                                    readOnly(texts.modDate(), documentDateText(modified_)),
                                                                    readOnly(texts.creator(), entries_["Creator"]),
                                                                    readOnly(texts.producer(), entries_["Producer"]),
                                                                }})})}),
          ui::Container({.color = ex.borderColor, .height = 1}),
          ui::Expanded({.child = ui::Container({
                            .padding = ui::EdgeInsets::symmetric(0, kInset),
                            .decoration = ui::BoxDecoration{.color = ex.panelColor,
                                                            .borderRadius = ui::BorderRadius{ui::Radius{}, ui::Radius{}, round, round}},
                            .child = ui::Column({.children = {
                                                     editable(texts.title(), "Title"),
                                                     editable(texts.author(), "Author"),
                                                     editable(texts.subject(), "Subject"),
                                                     editable(texts.keywords(), "Keywords"),
                                                 }}),
                        })}),
      }}),
  });
}

std::unique_ptr<ui::StateBase> DocumentPropertiesDialog::createState() const {
  return std::make_unique<DocumentPropertiesDialogState>();
}

// The dialog's answer is dropped, and the close button passes an empty one. Saving does not depend
// on it: edits are written when the state is disposed, whichever way the dialog was closed.
ui::Future<void> showDocumentPropertiesDialogDialog(const ui::BuildContext& context, std::shared_ptr<Editor> editor) {
  ui::Future<std::optional<bool>> closed =
      showMyDialog<bool>(DocumentPropertiesDialog(std::move(editor)), context,
                         {.canAutoFocus = false, .height = DocumentPropertiesDialog::kHeight,
                          .width = DocumentPropertiesDialog::kWidth});
  co_await closed;
}

}  // namespace folivra
