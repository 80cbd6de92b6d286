#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "fitting_type.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/locale.h"

namespace folivra {

class Channel;
class Storage;

// Which brightness the application follows: the system's, or a fixed one.
enum class ThemeMode { system, light, dark };
std::string_view themeModeName(ThemeMode mode);

// The user's preferences, kept in the store "prefs": every change goes to the
// host at once, and the host hands the whole store back at the next start.
// One for the process, initialised by the window object from its start
// reply. Listeners hear every change of the store, whoever made it.
class Prefs : public ui::ChangeNotifier {
 public:
  static constexpr double kMinViewportZoom = 0.5;
  static constexpr double kMaxViewportZoom = 3.0;

  static Prefs& instance();
  static void resetForTesting();

  Prefs();
  ~Prefs() override;

  // `values` is the start reply's "prefs" map. An absent or null "author"
  // reads as `userName` without being stored. Called once.
  void init(const std::string& userName, nlohmann::json values, Channel& channel);
  bool initialized() const { return initialized_; }
  // Holds "alwaysShowTabs" at every moment.
  ui::ValueNotifier<bool>& alwaysShowTabsNotifier() { return alwaysShowTabs_; }

  // A stored name that is no theme mode, or use before init, is reported
  // and reads as system.
  ThemeMode themeMode() const;
  void setThemeMode(ThemeMode mode);

  // Null follows the system's languages; so does a stored value without a
  // non-empty "language". Errors are reported and read as null.
  std::optional<ui::Locale> locale() const;
  // Stores canonical codes; null removes the key.
  void setLocale(const std::optional<ui::Locale>& locale);

  std::string author() const;
  void setAuthor(const std::string& author);
  bool alwaysShowTabs() const;
  void setAlwaysShowTabs(bool value);
  bool saveWithoutPrompt() const;
  void setSaveWithoutPrompt(bool value);
  bool startupWithLastWindows() const;
  void setStartupWithLastWindows(bool value);
  // Only a hand-edited store sets these two.
  bool openDocumentInNewWindow() const;
  bool recordMessages() const;

  // Within [kMinViewportZoom, kMaxViewportZoom]: a stored value outside is
  // clamped into it, and one that is not a finite number reads as 1.
  double viewportZoom() const;
  // Values outside the range, NaN included, are ignored.
  void setViewportZoom(double zoom);
  FittingType viewportFittingType() const;
  void setViewportFittingType(FittingType type);

  // Whether the state of the previous major release was taken over (a null
  // date counts).
  bool hasMigratedLegacyV3() const;
  void didMigrateLegacyV3();

 private:
  Storage& store() const;
  void storeDidChange();

  bool initialized_ = false;
  std::unique_ptr<Storage> store_;
  ui::ValueNotifier<bool> alwaysShowTabs_{false};
};

}  // namespace folivra
