#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace folivra {

// What a screen copies: a text, an object of its own, or both.
class UIClipboardData {
 public:
  UIClipboardData(std::optional<std::string> text, std::any object);

  const std::optional<std::string>& text() const { return text_; }
  const std::any& object() const { return object_; }
  // The clipboard marker, "-" and a number no other data of this run has.
  const std::string& key() const { return key_; }

 private:
  std::optional<std::string> text_;
  std::any object_;
  std::string key_;
};

// Copies objects within one run through the system clipboard: the system
// clipboard gets the data's text, or a key naming the data, and pasting that
// key gives the data back. The data is remembered until the next copy.
class UIClipboard {
 public:
  using ReadText = std::function<std::optional<std::string>()>;
  using WriteText = std::function<void(const std::string&)>;

  // The system clipboard's plain text, read and written.
  UIClipboard(ReadText readText, WriteText writeText);
  // The one the application's screens share, over the toolkit's clipboard.
  static UIClipboard& application();

  void setData(std::shared_ptr<const UIClipboardData> data);
  // Plain text copied elsewhere comes back as new data with that text; a key
  // of ours gives the remembered data, or none when it is not the current one.
  std::shared_ptr<const UIClipboardData> getData();

  // The 17 letters and digits every key begins with.
  static const std::string& marker();

 private:
  ReadText readText_;
  WriteText writeText_;
  std::shared_ptr<const UIClipboardData> remembered_;
};

}  // namespace folivra
