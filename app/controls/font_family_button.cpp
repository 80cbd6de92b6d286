/*
 * Builds the font family menu and the button that opens it. One shared
 * FontFamilyDropdownButtonBuilder keeps the sorted platform items and the recent families; each
 * build() call first updates the recent list with the current family, then hands the button a
 * finished menu. On a tap the button works out its place in the window, shows that menu and passes
 * the result to onSelected. Building therefore changes shared state, and the order of calls
 * decides what the recent part shows.
 */
#include "controls/font_family_button.h"

#include <algorithm>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/container_views/theatre_slot.h"
#include "pdf/src/face_manager.h"
#include "ui/foundation/utf.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "window.h"

namespace folivra {

namespace {

NativeMenuItemData familyItem(const std::string& name, bool checked) {
  return {.label = name, .labelFontName = name, .intentName = name, .checked = checked};
}

// Works on its own copies and never touches the button's state, so the button may be rebuilt or
// removed while the menu is open.
ui::Future<void> showFamilyMenu(ui::Rect button, std::shared_ptr<const NativeMenuData> menu,
                                std::function<void(std::optional<std::string>)> onSelected) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  // Without a window the callback is not called at all, unlike a menu that closes without a
  // choice, which reports an empty value.
  if (!window) co_return;
  // The menu is placed at the button's lower left corner.
  std::optional<std::string> chosen = co_await window->popupNativeMenu(nullptr, {button.left, button.bottom}, std::move(menu));
  if (onSelected) onSelected(std::move(chosen));
}

// The button itself: the name in its typeface and a down arrow.
class FontFamilyButton : public ui::StatefulWidget {
 public:
  struct Args {
    std::string name;
    ui::TextAlign align = ui::TextAlign::center;
    std::shared_ptr<const NativeMenuData> menu;
    std::function<void(std::optional<std::string>)> onSelected;
  };
  explicit FontFamilyButton(Args args) : StatefulWidget({}), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class FontFamilyButtonState : public ui::State<FontFamilyButton> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    return NativeMenuToggle({
        .showMenu = [this] { return showMenu(); },
        .builder = [this](std::function<void()> onTap) { return face(std::move(onTap)); },
    });
  }

 private:
  ui::Future<void> showMenu() {
    std::optional<ui::Rect> button = globalRectOf(context().findRenderObject());
    // Without a known position there is nowhere to put the menu, so the toggle gets a future that
    // is already complete.
    if (!button) return ui::Future<void>::fromValue();
    // Menu and callback are read at the tap, so they come from the latest build.
    return showFamilyMenu(*button, widget().args.menu, widget().args.onSelected);
  }

  ui::WidgetRef face(std::function<void()> onTap) const {
    const FontFamilyButton::Args& args = widget().args;
    // Opaque hit testing lets the whole box take the tap, including the space beside the name and
    // the arrow.
    return ui::GestureDetector({
        .onTap = std::move(onTap),
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::Container({
            .padding = ui::EdgeInsets::symmetric(6, 0),
            .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = ui::Colors::white.withOpacity(0.24), .width = 1}),
                                            .borderRadius = ui::BorderRadius::circular(4)},
            .height = 26,
            .child = ui::Row({.children = {
                                  ui::Expanded({.child = ui::Text(args.name, {
                                                    .style = {.color = ui::Colors::white, .fontFamily = args.name, .fontSize = 12},
                                                    .textAlign = args.align,
                                                    .softWrap = false,
                                                    .overflow = ui::TextOverflow::ellipsis,
                                                    .maxLines = 1,
                                                })}),
                                  SVGIcon({.name = "arrow-down-1", .color = ui::Colors::white, .size = 8}),
                              }}),
        }),
    });
  }
};

std::unique_ptr<ui::StateBase> FontFamilyButton::createState() const { return std::make_unique<FontFamilyButtonState>(); }

// Returns the owning pointer by reference, so that one caller can fill it on first use and another
// can empty it.
std::unique_ptr<FontFamilyDropdownButtonBuilder>& theBuilder() {
  static std::unique_ptr<FontFamilyDropdownButtonBuilder> builder;
  return builder;
}

}  // namespace

FontFamilyDropdownButtonBuilder::FontFamilyDropdownButtonBuilder() {
  const FacePtr& face = FaceManager::instance().defaultFace();
  // The default face's family starts the recent list, which is kept oldest first; without a
  // default face the list starts empty.
  if (FaceFamilyPtr family = face ? face->family() : nullptr) recentFamilies_.push_back(std::move(family));
}

// Appends without clearing, so it must run only while systemItems_ is empty, as prepareMenu
// ensures. Families with a single face are left out.
void FontFamilyDropdownButtonBuilder::loadSystemItems() {
  for (const FaceFamilyPtr& family : FaceManager::instance().platformFamilies()) {
    if (!family->isSingleFace()) systemItems_.push_back(familyItem(family->name(), false));
  }
  // By UTF-16 code units, as the names are compared everywhere else: upper
  // case before lower case.
  std::stable_sort(systemItems_.begin(), systemItems_.end(), [](const NativeMenuItemData& a, const NativeMenuItemData& b) {
    // Bytes of UTF-8 would order some names differently: U+1F600 starts with the unit D83D and so
    // sorts before U+FB01 here, but after it by bytes.
    return ui::utf8ToUtf16(a.label) < ui::utf8ToUtf16(b.label);
  });
}

std::shared_ptr<const NativeMenuData> FontFamilyDropdownButtonBuilder::prepareMenu(const FaceFamilyPtr& current) {
  // Loaded once and then reused; if nothing was found, the next call tries again.
  if (systemItems_.empty()) loadSystemItems();
  // Families that are not the platform's stay listed only while they are current: they are dropped
  // here, and the current one is added again at the end below.
  std::erase_if(recentFamilies_, [](const FaceFamilyPtr& family) { return !family->isPlatform(); });
  const auto same = [&](const FaceFamilyPtr& family) { return current && *family == *current; };
  // A family already listed keeps its place, so the list is in order of adding, not of last use.
  // When it is full the oldest entries go first, leaving room for exactly one.
  if (current && std::none_of(recentFamilies_.begin(), recentFamilies_.end(), same)) {
    while (recentFamilies_.size() >= kMaxRecentFamilies) recentFamilies_.erase(recentFamilies_.begin());
    recentFamilies_.push_back(current);
  }
  std::vector<NativeMenuItemData> items;
  // Only the recent items can carry the check mark. The system items are shared between menus and
  // stay unchecked, even where one repeats the current family.
  for (const FaceFamilyPtr& family : recentFamilies_) items.push_back(familyItem(family->name(), same(family)));
  items.push_back(NativeMenuItemData::separator);
  items.insert(items.end(), systemItems_.begin(), systemItems_.end());
  // Each menu has its own copy of the items and is const, so later changes to the recent list do
  // not reach a button already built.
  return std::make_shared<const NativeMenuData>("", std::move(items));
}

ui::WidgetRef FontFamilyDropdownButtonBuilder::build(const FaceFamilyPtr& current,
                                                     std::function<void(std::optional<std::string>)> onSelected,
                                                     ui::TextAlign align) {
  // Runs even if the menu is never opened, so merely building a button makes its family recent. A
  // null `current` adds nothing, checks nothing and leaves the button's name empty.
  std::shared_ptr<const NativeMenuData> menu = prepareMenu(current);
  return std::make_shared<FontFamilyButton>(FontFamilyButton::Args{
      .name = current ? current->name() : std::string(),
      .align = align,
      .menu = std::move(menu),
      .onSelected = std::move(onSelected),
  });
}

FontFamilyDropdownButtonBuilder& fontFamilyDropdownButtonBuilder() {
  auto& builder = theBuilder();
  if (!builder) builder = std::make_unique<FontFamilyDropdownButtonBuilder>();
  return *builder;
}

// The next request creates a new builder with a fresh recent list and reloaded system items.
// References obtained earlier are invalid after this.
void resetFontFamilyDropdownButtonBuilderForTesting() { theBuilder().reset(); }

}  // namespace folivra
