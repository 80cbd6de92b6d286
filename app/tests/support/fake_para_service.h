#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/fake_engine.h"
#include "ui/painting/geometry.h"

namespace folivra::testing {

// The engine's paragraph editing of content text blocks, served on a fake
// engine: a style table (index 0 is Helvetica 12 black), fixed advances
// (half the font size; line breaks take none), greedy line breaking at
// blanks inside the block's width with the block's alignment, word
// boundaries from ICU, "FULL" or partial reply deltas, one undo step per
// "/Edit" merged into one at "/EndEdit", and resize brackets. Switches make
// replies slow, failing or malformed.
class FakeParaService {
 public:
  struct Style {
    std::string faceName;
    double fontSize = 12;
    std::int64_t fillColor = 4278190080;
  };

  explicit FakeParaService(FakeEngine& engine);

  // A block of page content; lines are laid out within the rect's width and
  // the rect's height follows them.
  void addBlock(std::int64_t id, const ui::Rect& rect, const std::u16string& text, std::int64_t style = 0);
  std::u16string text(std::int64_t id) const;
  std::vector<std::int64_t> styleIds(std::int64_t id) const;
  ui::Rect rect(std::int64_t id) const;
  // Moves or resizes the block, as a drag's "/Update" of its rect does.
  void setRect(std::int64_t id, const ui::Rect& rect);
  std::int64_t addStyle(Style style);
  const std::vector<Style>& styles() const { return styles_; }

  // Each reply carries every character ("FULL") instead of the changed range.
  void setFullDeltas(bool full) { fullDeltas_ = full; }
  // "/Edit" requests wait for releaseEdit(); the engine changes the text
  // only when it answers.
  void setSlowEdits(bool slow);
  int heldEdits() const;
  // Answers the oldest held "/Edit".
  void releaseEdit();
  // The next request of that name gets a failure reply.
  void failNext(const std::string& name) { failures_.insert(name); }
  // Changes the "data" of every "/LoadData" and "/Edit" reply before it leaves.
  void setReplyMangler(std::function<void(nlohmann::json& data)> mangle) { mangle_ = std::move(mangle); }

 private:
  struct Char {
    char16_t code;
    std::int64_t style;
    friend bool operator==(const Char&, const Char&) = default;
  };
  struct State {
    std::vector<Char> chars;
    std::string alignment = "left";
    ui::Rect rect;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Block {
    State state;
    std::int64_t beginningStyle = 0;
    std::vector<State> undo;
    std::vector<State> redo;
    std::size_t undoAtStartEdit = 0;
    State atStartEdit;
    ui::Rect rectAtStartResize;
  };

  nlohmann::json answer(const nlohmann::json& request);
  nlohmann::json answerParagraph(Block& block, const std::string& name, const nlohmann::json& request);
  void edit(Block& block, const nlohmann::json& command);
  std::int64_t ensure(const Style& style);
  std::int64_t styleBefore(const Block& block, std::size_t offset) const;
  std::int64_t styleOf(const nlohmann::json& command, const Block& block, std::size_t offset);
  double advanceOf(const Char& c) const;
  // Lays the block out, sets its rect's height and returns the reply data.
  nlohmann::json replyData(Block& block, const std::vector<Char>& before, bool full);
  nlohmann::json layOut(Block& block);
  static nlohmann::json failure(const std::string& error, int code);

  FakeEngine& engine_;
  std::map<std::int64_t, Block> blocks_;
  std::vector<Style> styles_;
  bool fullDeltas_ = false;
  bool slowEdits_ = false;
  std::set<std::int64_t> answeredEdits_;
  std::multiset<std::string> failures_;
  std::function<void(nlohmann::json& data)> mangle_;
};

}  // namespace folivra::testing
