#pragma once

#include <memory>
#include <string>

#include "pdf/src/element_prefs.h"
#include "ui/painting/geometry.h"

namespace folivra {

class PDFPage;

// The defaults of new annotations, in the store "annotationPrefs": every
// kind is red with thickness 3 and endings [none, open arrow] unless its
// preset says otherwise (highlight and note yellow, stamp "SBDraft", free
// text Helvetica 14). Also what a pointer insertion must reach to keep the
// size drawn, and the size it takes otherwise.
class AnnotationPrefs : public ElementPrefs {
 public:
  static constexpr std::uint32_t kRed = 0xFFF44336;
  static constexpr std::uint32_t kYellow = 0xFFFDD835;

  // The process's preferences, on the window channel that System was set up with.
  static AnnotationPrefs& instance();
  static void resetForTesting();

  explicit AnnotationPrefs(Channel& channel);

  std::unique_ptr<AttributeSet> getAttributes(const ElementTypePtr& kind) override;

  // The kind's "C" or "@thickness" for a new annotation. A stored value the
  // engine would refuse or draw nothing with (none, a colour that is no
  // 32-bit ARGB integer, a thickness outside 0 to 1000) gives way to the
  // built-in default, so that a damaged preference file cannot stop every
  // insertion of the kind.
  nlohmann::json getCreationValue(const ElementType& kind, const std::string& key) const;

  // Document units of the page; an insertion smaller in width or height
  // misses the threshold.
  static double getInsertThreshold(const ElementType& kind);
  static bool hasInsertDefaultSize(const ElementType& kind);
  static ui::Size getInsertDefaultSize(const ElementType& kind, const PDFPage& page);
};

// The process's annotation preferences.
inline AnnotationPrefs& annotationPrefs() { return AnnotationPrefs::instance(); }

}  // namespace folivra
