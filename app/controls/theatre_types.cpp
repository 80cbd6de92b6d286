/*
 * Gives the theatre enums their log text and hands out record keys. The texts are string literals,
 * so the returned views stay valid for the whole run.
 */
#include "controls/theatre_types.h"

namespace folivra {

std::string_view toString(TheatreLayoutType value) {
  return value == TheatreLayoutType::list ? "_TheatreLayoutType.list" : "_TheatreLayoutType.grid";
}

std::string_view toString(UISelectionChangedCause value) {
  return value == UISelectionChangedCause::programmatically ? "UISelectionChangedCause.programmatically"
                                                            : "UISelectionChangedCause.user";
}

std::string_view toString(Affinity value) {
  switch (value) {
    case Affinity::start: return "_Affinity.start";
    case Affinity::end: return "_Affinity.end";
    case Affinity::center: return "_Affinity.center";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "_Affinity.?";
}

std::string_view toString(StagePhase value) {
  switch (value) {
    case StagePhase::none: return "_Phase.none";
    case StagePhase::frame1: return "_Phase.frame1";
    case StagePhase::frame2: return "_Phase.frame2";
    case StagePhase::frame3: return "_Phase.frame3";
  }
  return "_Phase.?";
}

TheatreItemKey nextTheatreItemKey() {
  // Records are made on the loop thread only.
  static TheatreItemKey next = 0;
  // Incremented before it is returned, so the first key is 1 and 0 is not handed out. The counter
  // has no lock, which is why the thread rule above matters.
  return ++next;
}

}  // namespace folivra
