#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/src/logger.h"
#include "pdf/src/document_managers.h"
#include "pdf/src/text_style.h"
#include "ui/foundation/future.h"

namespace folivra {

// The application's mirror of the engine's numbered table of text styles for
// one document: it registers styles to learn their index and reads styles by
// index, over the editor's channel, and keeps every index it has seen. An
// index keeps the style first seen for it. Loop thread only.
class StyleManager : public EditorPart, public Logging {
 public:
  using StylePtr = std::shared_ptr<const PDFTextStyle>;

  explicit StyleManager(Editor& editor);
  ~StyleManager() override;

  // The engine's index for the style; -1 on failure.
  ui::Future<std::int64_t> ensure(PDFTextStyle style);
  // The style of that index; null for a negative index or a failure.
  ui::Future<StylePtr> ensureLoaded(std::int64_t index);
  // The cached style of that index, without asking; null when none.
  StylePtr cachedStyle(std::int64_t index) const;

 private:
  // The entry of `index`: the one there was, else `style`.
  const StylePtr& remember(std::int64_t index, StylePtr style);

  std::map<std::int64_t, StylePtr> cache_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
