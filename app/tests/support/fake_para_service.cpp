/*
 * Keeps text blocks in memory and answers the paragraph and style requests that reach the fake
 * engine. A request goes through answer, which handles scripted failures and styles, then to
 * answerParagraph, which changes the block's state and its undo and redo stacks. Replies that
 * carry text are built by replyData, which lays the block out again and describes the change as a
 * delta. Characters refer to styles by index into one table shared by all blocks, so an index must
 * exist before a character uses it.
 */
#include "tests/support/fake_para_service.h"

#include <algorithm>

#include <unicode/ubrk.h>

#include "base/src/geometry_json.h"

namespace folivra::testing {

using nlohmann::json;

namespace {

const char* const kParagraphNames[] = {"/LoadData", "/StartEdit", "/Edit",  "/EndEdit",
                                       "/StartResize", "/EndResize", "/Undo", "/Redo"};

// Offsets count UTF-16 units and include both ends of the text: "ab cd" gives 0, 2, 3, 5, and
// empty text gives just 0. If ICU can't open an iterator, the whole text counts as one word.
std::vector<std::int64_t> wordBoundariesOf(const std::u16string& text) {
  std::vector<std::int64_t> boundaries;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* words = ubrk_open(UBRK_WORD, "en", reinterpret_cast<const UChar*>(text.data()),
                                    static_cast<std::int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {0, static_cast<std::int64_t>(text.size())};
  for (std::int32_t at = ubrk_first(words); at != UBRK_DONE; at = ubrk_next(words)) boundaries.push_back(at);
  ubrk_close(words);
  return boundaries;
}

}  // namespace

// The handlers capture `this`, so the service must stay alive and in place for as long as the
// engine may answer with them.
FakeParaService::FakeParaService(FakeEngine& engine) : engine_(engine) {
  styles_.push_back(Style{"Helvetica", 12, 4278190080});
  for (const char* name : kParagraphNames)
    engine_.replyLater(name, [this](const json& request) { return answer(request); });
  for (const char* name : {"/Style.Ensure", "/Style.Load"})
    engine_.replyLater(name, [this](const json& request) { return answer(request); });
}

json FakeParaService::failure(const std::string& error, int code) {
  return json{{"_success", false}, {"_error", error}, {"_errorCode", code}};
}

// Replaces a block already held under the id, along with its undo history. The rect's bottom is
// recomputed by the layout, so only its other sides are kept as given, and `style` must already be
// in the table.
void FakeParaService::addBlock(std::int64_t id, const ui::Rect& rect, const std::u16string& text, std::int64_t style) {
  Block block;
  block.state.rect = rect;
  block.beginningStyle = style;
  for (char16_t code : text) block.state.chars.push_back({code, style});
  layOut(block);
  blocks_[id] = std::move(block);
}

std::u16string FakeParaService::text(std::int64_t id) const {
  std::u16string text;
  for (const Char& c : blocks_.at(id).state.chars) text.push_back(c.code);
  return text;
}

std::vector<std::int64_t> FakeParaService::styleIds(std::int64_t id) const {
  std::vector<std::int64_t> ids;
  for (const Char& c : blocks_.at(id).state.chars) ids.push_back(c.style);
  return ids;
}

ui::Rect FakeParaService::rect(std::int64_t id) const { return blocks_.at(id).state.rect; }

// Changes the width the text wraps at and lays it out again without adding an undo step. Between
// "/StartResize" and "/EndResize" this is what makes the resize count as a change.
void FakeParaService::setRect(std::int64_t id, const ui::Rect& rect) {
  Block& block = blocks_.at(id);
  block.state.rect = rect;
  layOut(block);
}

std::int64_t FakeParaService::addStyle(Style style) {
  styles_.push_back(std::move(style));
  return static_cast<std::int64_t>(styles_.size()) - 1;
}

// Equal styles share one index: the table grows only if face, size and colour match no entry
// together.
std::int64_t FakeParaService::ensure(const Style& style) {
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    const Style& s = styles_[i];
    if (s.faceName == style.faceName && s.fontSize == style.fontSize && s.fillColor == style.fillColor)
      return static_cast<std::int64_t>(i);
  }
  return addStyle(style);
}

void FakeParaService::setSlowEdits(bool slow) {
  slowEdits_ = slow;
  if (slow)
    engine_.holdLateReplies("/Edit");
  else
    engine_.replyLater("/Edit", [this](const json& request) { return answer(request); });
}

// An edit is held if the engine received it and answer has not yet seen its "_id".
int FakeParaService::heldEdits() const {
  int held = 0;
  for (const json& request : engine_.receivedNamed("/Edit"))
    if (!answeredEdits_.contains(request.value("_id", std::int64_t{0}))) ++held;
  return held;
}

// Answers the first edit received that is still unanswered, or does nothing if there is none. The
// edit is applied to the block only here, as its answer is made, so until then text() doesn't show
// it.
void FakeParaService::releaseEdit() {
  for (const json& request : engine_.receivedNamed("/Edit")) {
    std::int64_t id = request.value("_id", std::int64_t{0});
    if (answeredEdits_.contains(id)) continue;
    engine_.sendLateReply("/Edit", id, answer(request));
    return;
  }
}

json FakeParaService::answer(const json& request) {
  const std::string name = request.value("_name", "");
  // Noted before the failure check, so that a refused edit also counts as answered and releaseEdit
  // moves on to the next one.
  if (name == "/Edit") answeredEdits_.insert(request.value("_id", std::int64_t{0}));
  if (auto failing = failures_.find(name); failing != failures_.end()) {
    failures_.erase(failing);
    return failure("refused", 6);
  }
  if (name == "/Style.Ensure") {
    return json{{"index", ensure(Style{request.value("faceName", ""), request.value("fontSize", 0.0),
                                       request.value("fillColor", std::int64_t{0})})}};
  }
  if (name == "/Style.Load") {
    std::int64_t index = request.value("styleIndex", std::int64_t{-1});
    if (index < 0 || index >= static_cast<std::int64_t>(styles_.size())) return failure("no such style", 7);
    const Style& style = styles_[index];
    return json{{"style", {{"faceName", style.faceName}, {"fontSize", style.fontSize}, {"fillColor", style.fillColor}}}};
  }
  auto block = blocks_.find(request.value("id", std::int64_t{0}));
  if (block == blocks_.end()) return failure("no such element", 7);
  return answerParagraph(block->second, name, request);
}

json FakeParaService::answerParagraph(Block& block, const std::string& name, const json& request) {
  State& state = block.state;
  if (name == "/LoadData") {
    json data = replyData(block, {}, true);
    data["para"]["inited"] = true;
    // Alters the reply alone; the block keeps its real state.
    if (mangle_) mangle_(data);
    return json{{"data", data}};
  }
  if (name == "/Edit") {
    // Copied before the edit, since replyData finds the changed range by comparing the old
    // characters with the new.
    const std::vector<Char> before = state.chars;
    block.undo.push_back(state);
    block.redo.clear();
    edit(block, request.value("command", json::object()));
    json data = replyData(block, before, fullDeltas_);
    if (mangle_) mangle_(data);
    return json{{"data", data}};
  }
  if (name == "/StartEdit") {
    // The depth and the state together let "/EndEdit" fold the steps made since then. With 2 steps
    // here and 3 edits after, the stack goes from 5 back to 2 and then gets this state as its
    // third step.
    block.undoAtStartEdit = block.undo.size();
    block.atStartEdit = state;
    return json::object();
  }
  if (name == "/EndEdit") {
    // Every step of the edit becomes one.
    block.undo.resize(std::min(block.undo.size(), block.undoAtStartEdit));
    // Typing a letter and deleting it again leaves the state equal, so no step is added and the
    // reply says so.
    bool changed = !(block.atStartEdit == state);
    if (changed) block.undo.push_back(block.atStartEdit);
    return json{{"generatedNewUndo", changed}};
  }
  if (name == "/StartResize") {
    block.rectAtStartResize = state.rect;
    return json::object();
  }
  if (name == "/EndResize") {
    bool changed = !(block.rectAtStartResize == state.rect);
    if (changed) {
      // The step pairs the present text with the old rect, so undoing the resize doesn't touch the
      // characters.
      State old = state;
      old.rect = block.rectAtStartResize;
      block.undo.push_back(old);
      block.redo.clear();
    }
    return json{{"generatedNewUndo", changed}, {"data", {{"props", {{"rect", rectToJson(state.rect)}}}}}};
  }
  // "/Undo" and "/Redo".
  std::vector<State>& from = name == "/Undo" ? block.undo : block.redo;
  // Redo is undo with the stacks swapped: the present state goes onto one before the top of the
  // other replaces it.
  std::vector<State>& to = name == "/Undo" ? block.redo : block.undo;
  if (from.empty()) return failure("nothing to " + name.substr(1), 7);
  const std::vector<Char> before = state.chars;
  to.push_back(state);
  state = from.back();
  from.pop_back();
  // The delta is a full one here, so `before` serves only to find the selection below.
  json data = replyData(block, before, true);
  // The changed range is selected again.
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < state.chars.size() && before[prefix] == state.chars[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < state.chars.size() - prefix &&
         before[before.size() - 1 - suffix] == state.chars[state.chars.size() - 1 - suffix])
    ++suffix;
  // Undoing the deletion of "b" turns "ac" into "abc": prefix 1 and suffix 1 select 1 to 2.
  // Undoing an insertion leaves an empty selection where the text was.
  data["para"]["selection"] = {{"start", prefix}, {"end", state.chars.size() - suffix}};
  return json{{"data", data}};
}

// New text takes the style of the character before it, at offset 0 that of the first character,
// and in an empty block the beginning style.
std::int64_t FakeParaService::styleBefore(const Block& block, std::size_t offset) const {
  const auto& chars = block.state.chars;
  if (chars.empty()) return block.beginningStyle;
  return offset == 0 ? chars.front().style : chars[offset - 1].style;
}

// "fontName" alone decides: without it, a size or colour in the command is ignored and the style
// comes from the neighbouring text.
std::int64_t FakeParaService::styleOf(const json& command, const Block& block, std::size_t offset) {
  if (!command.contains("fontName")) return styleBefore(block, offset);
  return ensure(Style{command.value("fontName", ""), command.value("fontSize", 0.0),
                      command.value("fillColor", std::int64_t{0})});
}

void FakeParaService::edit(Block& block, const json& command) {
  auto& chars = block.state.chars;
  const auto n = static_cast<std::int64_t>(chars.size());
  const std::string name = command.value("name", "");
  // A negative offset means the end of the text, and larger ones are cut to it: with 5 characters,
  // both -1 and 9 give 5.
  auto offset = [&](const char* key, std::int64_t absent) {
    std::int64_t value = command.value(key, absent);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(value < 0 ? n : value, 0, n));
  };
  const std::size_t start = offset("start", 0);
  if (name == "INSERT" || name == "REPLACE") {
    // A replacement without "end" runs to the end of the text.
    const std::size_t end = name == "INSERT" ? start : std::max(start, offset("end", n));
    // Must be read before the erase: when all the text is replaced, the new text then takes the
    // first old character's style and not the beginning style.
    const std::int64_t style = styleOf(command, block, start);
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(start), chars.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<Char> inserted;
    for (const json& code : command.value("codes", json::array()))
      inserted.push_back({static_cast<char16_t>(code.get<int>()), style});
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(start), inserted.begin(), inserted.end());
  } else if (name == "DELETE") {
    // Without "end" the deletion runs to the end of the text; an end before the start is raised to
    // it, giving an empty range.
    const std::size_t end = std::max(start, offset("end", n));
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(start), chars.begin() + static_cast<std::ptrdiff_t>(end));
  } else if (name == "UPDATE" && command.contains("alignment")) {
    // Alignment belongs to the whole block, so "start", "end" and font fields in the same command
    // have no effect.
    block.state.alignment = command.value("alignment", "left");
  } else if (name == "UPDATE") {
    const std::size_t end = std::max(start, offset("end", -1));
    for (std::size_t i = start; i < end; ++i) {
      // Works on a copy, because other characters may share this table entry. Fields missing from
      // the command keep their old values, so a mixed range stays mixed in those.
      Style style = styles_[chars[i].style];
      if (command.contains("fontName")) style.faceName = command["fontName"];
      if (command.contains("fontSize")) style.fontSize = command["fontSize"];
      if (command.contains("fillColor")) style.fillColor = command["fillColor"];
      chars[i].style = ensure(style);
    }
  }
}

// Fixed widths keep layouts predictable without fonts: a character of size 12 is 6 wide, and line
// breaks take no room.
double FakeParaService::advanceOf(const Char& c) const {
  return c.code == u'\n' || c.code == u'\r' ? 0 : styles_[c.style].fontSize / 2;
}

// Breaks the text into lines at the block's width, returns them with the word boundaries, and sets
// the rect's bottom to fit.
json FakeParaService::layOut(Block& block) {
  const auto& chars = block.state.chars;
  const double blockWidth = block.state.rect.width();
  json lines = json::array();
  double height = 0;
  auto close = [&](std::size_t start, std::size_t end, bool hardBreak) {
    // The tallest character sets the line's size. At size 12 the ascent is 9.6, the descent 2.4
    // and the leading 3, so each line adds 15 to the height.
    double size = styles_[end > start ? chars[start].style : styleBefore(block, start)].fontSize;
    double width = 0;
    for (std::size_t i = start; i < end; ++i) {
      size = std::max(size, styles_[chars[i].style].fontSize);
      width += advanceOf(chars[i]);
    }
    const std::string& alignment = block.state.alignment;
    // In a block 100 wide, a line of 60 starts at 20 when centred and at 40 when aligned right. A
    // line wider than the block starts at 0.
    double left = alignment == "center" ? (blockWidth - width) / 2 : alignment == "right" ? blockWidth - width : 0;
    lines.push_back({{"start", start}, {"end", end}, {"left", std::max(left, 0.0)}, {"width", width},
                     {"height", size}, {"ascent", size * 0.8}, {"descent", size * 0.2}, {"leading", size * 0.25},
                     {"hardBreak", hardBreak}});
    height += size * 1.25;
  };
  std::size_t start = 0;
  std::size_t lastBlank = 0;  // the offset after the line's last blank
  double width = 0;
  for (std::size_t i = 0; i < chars.size();) {
    if (chars[i].code == u'\n') {
      // The break character belongs to the line it ends.
      close(start, i + 1, true);
      start = ++i;
      width = 0;
      lastBlank = 0;
      continue;
    }
    double advance = advanceOf(chars[i]);
    // `i > start` lets a character wider than the block stand on a line of its own; without it the
    // loop would never advance.
    if (width + advance > blockWidth && i > start) {
      // Breaks after the last blank if the line has one. At width 30 and size 12, "abc defg"
      // overflows at "e" (36), so the first line is 0 to 4 and "d" moves down.
      std::size_t end = lastBlank > start ? lastBlank : i;
      close(start, end, false);
      start = end;
      width = 0;
      // Counts again what was carried over; `i` stays put, so the overflowing character is tried
      // on the new line.
      for (std::size_t j = start; j < i; ++j) width += advanceOf(chars[j]);
      lastBlank = 0;
      continue;
    }
    width += advance;
    if (chars[i].code == u' ') lastBlank = i + 1;
    ++i;
  }
  // Empty text still gets one line, which gives the block a height. Text ending in a line break
  // gets no further line.
  if (start < chars.size() || lines.empty()) close(start, chars.size(), false);
  ui::Rect& rect = block.state.rect;
  rect.bottom = rect.top + height;
  std::u16string text;
  for (const Char& c : chars) text.push_back(c.code);
  return json{{"lines", lines}, {"wordBoundaries", wordBoundariesOf(text)}};
}

json FakeParaService::replyData(Block& block, const std::vector<Char>& before, bool full) {
  const auto& after = block.state.chars;
  // Comes first because it also sets the rect's bottom, which is reported below.
  json delta = layOut(block);
  std::size_t prefix = 0;
  std::size_t suffix = 0;
  if (full) {
    delta["type"] = "FULL";
  } else {
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    // The suffix may not reach into the prefix: for "aa" to "a" the prefix is 1 and the suffix
    // stays 0, so 1 to 2 is deleted and nothing inserted.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
      ++suffix;
    delta["type"] = "";
    delta["deleteStart"] = prefix;
    delta["deleteEnd"] = before.size() - suffix;
    delta["insertStart"] = prefix;
  }
  json codes = json::array();
  json styles = json::array();
  json advances = json::array();
  // A full delta leaves prefix and suffix at 0 and sends all characters. Otherwise just the
  // inserted ones go: "abc" to "abXc" deletes 2 to 2 and sends "X" for offset 2.
  for (std::size_t i = prefix; i < after.size() - suffix; ++i) {
    codes.push_back(static_cast<int>(after[i].code));
    styles.push_back(after[i].style);
    advances.push_back(advanceOf(after[i]));
  }
  delta["chars"] = {{"codes", codes}, {"styles", styles}, {"advances", advances}};
  return json{{"props", {{"rect", rectToJson(block.state.rect)}}},
              {"para", {{"alignment", block.state.alignment}, {"beginningStyle", block.beginningStyle}, {"delta", delta}}}};
}

}  // namespace folivra::testing
