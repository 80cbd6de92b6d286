/*
 * Edits where a link leads, in a popup that shows either a page number or a web address. initState
 * fills the field of the link's present kind, and the fields then change only the state of the
 * dialog. The link is written when the popup goes: dispose calls writeBack, which uses the kind
 * shown at that moment. Picking a place with the locator is the exception, as locate writes the
 * picked destination at once. The link can be deleted or lose its store while the popup is open,
 * so usable is asked before each write.
 */
#include "workspace/arena/floatingbar/location_editing_dialog.h"

#include <string>
#include <utility>

#include "base/src/open_url.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/thumbnail.h"
#include "l10n/app_localizations.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/thumb.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_field.h"
#include "window.h"
#include "workspace/arena/page_locator.h"
#include "workspace/workspace.h"

namespace folivra {

namespace {

constexpr double kSideGap = 36;
constexpr double kFieldHeight = 28;
constexpr double kLocateBox = 32;
constexpr ui::Color kWhite{0xFFFFFFFF};

// The page locator over the document of the window's selected tab, which
// holds the editor while the locator shows it; none for another editor.
ui::Future<std::optional<Destination>> pickWithLocator(const ui::BuildContext& context, Editor& editor,
                                                       std::optional<Destination> start) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  auto* tab = window ? dynamic_cast<EditorWorkspace*>(window->workspace()) : nullptr;
  // An answer of no destination is what locate also gets from a cancelled pick, so it then leaves
  // the link and the field alone.
  if (!tab || &tab->editor() != &editor) return ui::Future<std::optional<Destination>>::fromValue(std::nullopt);
  // This pointer shares ownership of the tab but points at the editor inside it, so the tab and
  // its editor stay alive as long as the locator holds it.
  std::shared_ptr<Editor> shared(tab->shared_from_this(), &tab->editor());
  return showPageLocatorDialog(context, std::move(shared), std::move(start));
}

// Empty unless a test has set one, and locate then falls back to pickWithLocator. It is returned
// by reference so that the setter can assign to it.
LocationEditingDialog::PlacePicker& placePicker() {
  static LocationEditingDialog::PlacePicker picker;
  return picker;
}

// Asked again after every wait, since either answer can change while the locator is open.
bool usable(const AnnotationLink& link) { return link.storeAlive() && !link.deleted(); }

}  // namespace

void LocationEditingDialog::setPlacePickerForTesting(PlacePicker picker) { placePicker() = std::move(picker); }

std::unique_ptr<ui::StateBase> LocationEditingDialog::createState() const {
  return std::make_unique<LocationEditingDialogState>();
}

void LocationEditingDialogState::initState() {
  const AnnotationLink& link = *widget().link;
  web_ = link.isWebLink();
  // Only one field is filled. A web link starts with an empty page field, and a page link with an
  // empty address.
  if (web_) {
    addressField_->setText(link.uri().value_or(""));
  } else if (const std::optional<Destination> destination = link.destination()) {
    // Destinations count pages from 0 and the field counts from 1, so a destination on page 4
    // shows as 5. pageTyped_ stays false, so closing without an edit writes nothing.
    pageField_->setText(std::to_string(destination->page + 1));
  }
}

void LocationEditingDialogState::dispose() {
  // The popup has gone, however it was closed.
  writeBack();
  State::dispose();
}

int LocationEditingDialogState::pageCount() const {
  const AnnotationLink& link = *widget().link;
  // With the store gone the count is 0, and typedPage then refuses every number.
  return link.storeAlive() ? static_cast<int>(link.editor().document().pages().size()) : 0;
}

std::optional<int> LocationEditingDialogState::typedPage() const {
  // A destination outside the document would be a broken link in the file.
  const std::optional<int> number = parseWholeNumber(pageField_->text());
  // In a document of 10 pages, 1 to 10 pass, while 0, 11 and text that is not a whole number give
  // no page.
  if (!number || *number < 1 || *number > pageCount()) return std::nullopt;
  return number;
}

// Runs once, from dispose, which cannot wait; the writes are therefore started and left to finish
// by themselves.
void LocationEditingDialogState::writeBack() {
  AnnotationLink& link = *widget().link;
  if (!usable(link)) return;
  if (web_) {
    // The address is written as it stands in the field, whether or not it was edited.
    ui::unawaited(link.setUri(addressField_->text()), "LocationEditingDialog.uri");
    return;
  }
  // Only looking leaves the link's own destination, with its point and zoom, as it was.
  if (!pageTyped_ && !located_) return;
  const std::optional<int> page = typedPage();
  // An empty or refused number leaves the link's old destination in place.
  if (!page) return;
  // Typing 3 gives page 2 with fit set. After a locate the page still comes from the field, but
  // the picked offset is used and fit is not set here.
  Destination destination{.page = *page - 1, .zoom = 1};
  if (located_) {
    destination.offset = *located_;
  } else {
    destination.fit = true;
  }
  ui::unawaited(link.setDestination(destination), "LocationEditingDialog.destination");
}

void LocationEditingDialogState::switchKind(bool web) {
  if (web == web_) return;
  // Nothing is written yet. The texts of both fields live in controllers held by this state, so
  // switching to the other kind and back loses neither.
  setState([this, web] { web_ = web; });
}

ui::Future<void> LocationEditingDialogState::locate() {
  // The coroutine holds the link itself, so the pointer stays valid through the wait even if the
  // dialog closes; usable then tells whether the link can still be written.
  std::shared_ptr<AnnotationLink> link = widget().link;
  if (!usable(*link)) co_return;
  // Lets the code after the wait find out whether this state still exists without touching any of
  // its members.
  std::weak_ptr<int> alive = lifetime_;
  const LocationEditingDialog::PlacePicker& picker = placePicker();
  ui::Future<std::optional<Destination>> picking =
      picker ? picker(context(), link->editor(), link->destination())
             : pickWithLocator(context(), link->editor(), link->destination());
  const std::optional<Destination> picked = co_await picking;
  // The order matters: alive is tested before mounted(), which reads this state and must not be
  // called once the state has gone.
  if (!picked || alive.expired() || !mounted() || !usable(*link)) co_return;
  ui::unawaited(link->setDestination(*picked), "LocationEditingDialog.locate");
  pageField_->setText(std::to_string(picked->page + 1));
  // Keeps the picked point for writeBack, which would otherwise not have it at closing. The
  // rebuild also takes a new preview, which is why the page field is set first.
  setState([this, &picked] { located_ = picked->offset; });
}

void LocationEditingDialogState::close() {
  // Popping the popup is all that closing needs, since the link is written when the state is
  // disposed.
  if (mounted()) ui::Navigator::pop(context());
}

ui::WidgetRef LocationEditingDialogState::build(ui::BuildContext& context) {
  // Both kinds get the same fixed content height, so the popup keeps its size when the kind is
  // switched.
  return ui::SizedBox({
      .width = LocationEditingDialog::kWidth,
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .children = {ui::SizedBox({.height = 8}), toggleBar(context),
                       ui::SizedBox({
                           .height = LocationEditingDialog::kContentsHeight,
                           .child = web_ ? webContents(context) : pageContents(context),
                       })},
      }),
  });
}

ui::WidgetRef LocationEditingDialogState::toggleBar(ui::BuildContext& context) {
  return ui::Padding({
      .padding = ui::EdgeInsets::symmetric(16, 0),
      .child = ui::SizedBox({
          .height = LocationEditingDialog::kToggleHeight,
          .child = ui::Row({.children = {ui::Expanded({.child = toggleOption(context, "Link to Page", !web_, false)}),
                                         ui::Expanded({.child = toggleOption(context, "Link to Web", web_, true)})}}),
      }),
  });
}

// The argument chosen only sets the look, while web says which kind a tap switches to. Tapping the
// option already chosen does nothing, as switchKind returns early.
ui::WidgetRef LocationEditingDialogState::toggleOption(ui::BuildContext& context, const char* label, bool chosen,
                                                       bool web) {
  const ThemeEx& colors = ThemeEx::of(context);
  return ui::GestureDetector({
      .key = ui::ValueKey(std::string(label)),
      .onTap = [this, web] { switchKind(web); },
      .child = ui::Container({
          .decoration = ui::BoxDecoration{.color = chosen ? std::optional(MyThemeManager::kAccent) : std::nullopt,
                                          .borderRadius = ui::BorderRadius::circular(6)},
          .child = ui::Row({
              .mainAxisAlignment = ui::MainAxisAlignment::center,
              .children = {ui::Opacity({.opacity = chosen ? 1.0 : 0.0,
                                        .child = SVGIcon({.name = "check-1", .color = kWhite, .size = 12})}),
                           ui::SizedBox({.width = 6}),
                           ui::Text(label, {.style = {.color = chosen ? kWhite : colors.secondaryTextColor,
                                                      .fontSize = 13}})},
          }),
      }),
  });
}

ui::WidgetRef LocationEditingDialogState::pageContents(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& colors = ThemeEx::of(context);
  const ui::Color errorColor = ui::Theme::of(context).colorScheme.error;
  // Listens to the page controller so that each key rebuilds only the field and its error colour,
  // not the preview below. In a document of 10 pages, 12 shows in the error colour; an empty field
  // keeps the normal one, though it is not written either.
  auto pageField = ui::ListenableBuilder({
      .listenables = {pageField_.get()},
      .builder = [this, colors, errorColor](ui::BuildContext&, const ui::WidgetRef&) -> ui::WidgetRef {
        // A number that names no page of the document is not written.
        const bool refused = !pageField_->text().empty() && !typedPage();
        return ui::TextField({
            .key = ui::ValueKey("LinkPageField"),
            .controller = pageField_,
            .focusNode = &pageFocus_,
            .style = {.color = refused ? errorColor : colors.textColor, .fontSize = 13},
            .dense = true,
            .borderColor = refused ? errorColor : colors.fieldBorderColor,
            .textAlign = ui::TextAlign::center,
            .autofocus = true,
            .onChanged =
                [this](const std::string&) {
                  // Typing replaces a located place: with located_ cleared, writeBack sends the
                  // link to the whole typed page instead of a point picked earlier, perhaps on
                  // another page.
                  pageTyped_ = true;
                  located_.reset();
                },
            .onSubmitted = [this](const std::string&) { close(); },
        });
      },
  });
  // The locate button's callback tests this before it uses the state, so a press that arrives
  // after the dialog has gone does nothing.
  std::weak_ptr<int> alive = lifetime_;
  return ui::Column({
      .children =
          {
              ui::SizedBox({.height = 12}),
              ui::Row({
                  .children =
                      {
                          ui::SizedBox({.width = kSideGap}),
                          ui::Text(upperCase(texts.page(), texts.localeName()),
                                   {.style = {.color = colors.textColor, .fontSize = 13}}),
                          ui::SizedBox({.width = 12}),
                          ui::Expanded({.child = ui::SizedBox({.height = kFieldHeight, .child = pageField})}),
                          ui::SizedBox({.width = 12}),
                          ui::SizedBox({
                              .width = kLocateBox,
                              .height = kLocateBox,
                              .child = MyIconButton({
                                  .key = ui::ValueKey("LinkLocate"),
                                  .icon = SVGIcon({.name = "cursor-target-1", .size = 20}),
                                  .padding = ui::EdgeInsets::all(4),
                                  .onPressed =
                                      [this, alive] {
                                        if (!alive.expired()) ui::unawaited(locate(), "LocationEditingDialog.locate");
                                      },
                              }),
                          }),
                          ui::SizedBox({.width = kSideGap}),
                      },
              }),
              ui::SizedBox({.height = 20}),
              preview(context),
          },
  });
}

ui::WidgetRef LocationEditingDialogState::preview(ui::BuildContext& context) {
  // Taken when the dialog is built: on opening, after a locate and after a
  // switch of the kind, not at every key.
  ui::WidgetRef picture;
  // Without a valid page, a usable link or a page object, picture stays empty and only the frame
  // is drawn, at the same size.
  const std::optional<int> page = typedPage();
  const AnnotationLink& link = *widget().link;
  if (page && usable(link)) {
    // The typed number counts from 1 and the editor's index from 0, so 5 asks for index 4.
    if (PDFPage* shown = link.editor().getPageAtIndex(*page - 1)) {
      std::shared_ptr<ThumbData> thumb = shown->thumb();
      // A thumbnail that is already loaded is shown without asking the service for it again.
      if (!thumb->loaded()) thumbService().request({thumb});
      picture = Thumbnail({.key = ui::ValueKey("LinkPreview"), .thumb = thumb, .index = *page - 1, .bordered = true});
    }
  }
  return ui::Container({
      .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = ThemeEx::of(context).borderColor, .width = 1}),
                                      .borderRadius = ui::BorderRadius::circular(4)},
      .width = LocationEditingDialog::kPreviewWidth,
      .height = LocationEditingDialog::kPreviewHeight,
      .child = picture,
  });
}

ui::WidgetRef LocationEditingDialogState::webContents(ui::BuildContext& context) {
  const ThemeEx& colors = ThemeEx::of(context);
  // The open button holds the controller itself, so its callback needs nothing from this state. It
  // opens the address as typed at the moment of the press, which may not have been written to the
  // link yet.
  std::shared_ptr<ui::TextEditingController> address = addressField_;
  return ui::Padding({
      .padding = ui::EdgeInsets{16, 12, 16, 0},
      .child = ui::Column({
          .children =
              {
                  ui::Row({
                      .crossAxisAlignment = ui::CrossAxisAlignment::start,
                      .children =
                          {
                              ui::Text("URL", {.style = {.color = colors.textColor, .fontSize = 13}}),
                              ui::SizedBox({.width = 8}),
                              ui::Expanded({.child = ui::SizedBox({
                                                .height = LocationEditingDialog::kAddressHeight,
                                                .child = ui::TextField({
                                                    .key = ui::ValueKey("LinkAddressField"),
                                                    .controller = addressField_,
                                                    .focusNode = &addressFocus_,
                                                    .style = {.color = colors.textColor, .fontSize = 13},
                                                    .dense = true,
                                                    .borderColor = colors.fieldBorderColor,
                                                    .maxLines = 1000,
                                                    .autofocus = true,
                                                    // An address has no line breaks: Enter closes.
                                                    .textInputAction = ui::TextInputAction::done,
                                                    .onSubmitted = [this](const std::string&) { close(); },
                                                }),
                                            })}),
                          },
                  }),
                  ui::SizedBox({.height = 12}),
                  MyIconButton({
                      .key = ui::ValueKey("LinkOpenAddress"),
                      .icon = SVGIcon({.name = "expand-6", .size = 24}),
                      .onPressed = [address] { openURL(address->text()); },
                  }),
              },
      }),
  });
}

}  // namespace folivra
