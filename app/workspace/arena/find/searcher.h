#pragma once

namespace folivra {

class Editor;

// The find model of one document tab: whether the find pad shows, its
// width and the results of the last search. It starts hidden and empty.
class Searcher {
 public:
  static constexpr double kDefaultWidth = 220;

  // `editor` must outlive it.
  explicit Searcher(Editor& editor) : editor_(editor) {}

  bool visible() const { return visible_; }
  double width() const { return width_; }
  int resultCount() const { return 0; }

  // Follows the editor's find results once its find manager exists (the
  // editor makes it when loading starts). Listening to the manager's
  // results comes with the find pad.
  void init();
  bool initialized() const { return initialized_; }

 private:
  Editor& editor_;
  bool visible_ = false;
  double width_ = kDefaultWidth;
  bool initialized_ = false;
};

}  // namespace folivra
