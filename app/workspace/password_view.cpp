#include "workspace/password_view.h"

#include <optional>
#include <string>

#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/password_text_field.h"
#include "l10n/app_localizations.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "theme.h"
#include "workspace/workspace.h"
#include "ui/foundation/timer.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

namespace {

class PasswordViewState : public ui::State<PasswordView> {
 public:
  ui::WidgetRef build(ui::BuildContext& context) override {
    requestFieldFocus();
    const AppLocalizations& texts = AppLocalizations::of(context);
    const bool wrong = wrongPassword();
    const ui::Color error = ui::Theme::of(context).colorScheme.error;
    return ui::Center({.child = ui::Column({
        .mainAxisSize = ui::MainAxisSize::min,
        .children = {
            SVGIcon({.name = "lock-1", .size = 32}),
            ui::SizedBox({.height = 12}),
            ui::Text(editor().document().uri().url),
            ui::SizedBox({.height = 12}),
            ui::Text(std::string(texts.thisDocumentIsPasswordProtected()) + ":"),
            ui::SizedBox({.height = 12}),
            PasswordTextField({
                .active = !unlocking_,
                .focusNode = &focusNode_,
                .width = 240,
                .hintText = std::string(texts.enterPassword()),
                .controller = password_,
                .onSubmitted = [this](const std::string&) { ui::unawaited(submit()); },
                .onChanged = [this](const std::string&) {
                  if (mounted()) setState();
                },
            }),
            ui::SizedBox({.height = 4}),
            // Always laid out, so that the view does not move when it shows.
            ui::SizedBox({.width = 240,
                          .child = ui::Text(std::string(texts.invalidPassword()),
                                            {.style = {.color = wrong ? error : ui::Colors::transparent}})}),
            ui::SizedBox({.height = 16}),
            MyButton({
                .onPressed = wrong || unlocking_ ? std::function<void()>{} : [this] { ui::unawaited(submit()); },
                .active = true,
                .debugLabel = "workspace_password_unlock",
                .label = upperCase(texts.unlock(), texts.localeName()),
            }),
        },
    })});
  }

 private:
  Editor& editor() const { return widget().workspace->editor(); }

  // The engine asked again after a password was sent, and the field still
  // holds that password.
  bool wrongPassword() const {
    return editor().passwordRequestCount() >= 2 && lastSubmitted_ && password_->text() == *lastSubmitted_;
  }

  // Only while its tab is shown: a hidden tab's view is rebuilt with the
  // others, and its field would take the keys typed into the tab on stage.
  void requestFieldFocus() {
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::instance()) {
      binding->addPostFrameCallback([weak = weak_from_this(), this](ui::Duration) {
        if (!weak.expired() && mounted() && widget().workspace->selected()) focusNode_.requestFocus();
      });
    }
  }

  // The password goes to the engine also when the view, or its tab, went
  // away meanwhile; the tab's editor is kept until then.
  ui::Future<void> submit() {
    std::shared_ptr<EditorWorkspace> workspace = widget().workspace;
    setState([this] { unlocking_ = true; });
    co_await ui::delay(PasswordView::kUnlockingTime);
    if (mounted()) setState([this] { unlocking_ = false; });
    lastSubmitted_ = password_->text();
    workspace->editor().submitPassword(*lastSubmitted_);
  }

  ui::FocusNode focusNode_{{.debugLabel = "password"}};
  std::shared_ptr<ui::TextEditingController> password_ = std::make_shared<ui::TextEditingController>();
  std::optional<std::string> lastSubmitted_;
  bool unlocking_ = false;
};

}  // namespace

std::unique_ptr<ui::StateBase> PasswordView::createState() const { return std::make_unique<PasswordViewState>(); }

}  // namespace folivra
