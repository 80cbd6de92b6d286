#pragma once

#include <cstdint>
#include <memory>

#include "pdf/src/element_prefs.h"

namespace folivra {

// The defaults of new page content, in the store "contentPrefs": text
// blocks start black in Helvetica 14, aligned left; no other kind has
// defaults.
class ContentPrefs : public ElementPrefs {
 public:
  static constexpr std::uint32_t kBlack = 0xFF000000;

  // The process's preferences, on the window channel that System was set up with.
  static ContentPrefs& instance();
  static void resetForTesting();

  explicit ContentPrefs(Channel& channel);

  std::unique_ptr<AttributeSet> getAttributes(const ElementTypePtr& kind) override;
};

// The process's content preferences.
inline ContentPrefs& contentPrefs() { return ContentPrefs::instance(); }

}  // namespace folivra
