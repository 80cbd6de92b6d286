/*
 * Defines a small value type that names a key by a 64-bit id and carries a label for display.
 * Equality and ordering both read the id alone, so keys can be compared with the named constants
 * and kept in ordered containers such as the set in HardwareKeyboard. The plane constants split
 * the id range so that keys without a character cannot collide with code points. The named keys
 * are declared here and need definitions outside the class.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace ui {

// A key by its meaning rather than its place on the keyboard. Keys that type a
// character are identified by that character's lower-case code point; the
// others live in planes above the Unicode range. The plain modifier keys
// (`control`, `shift`, `alt`, `meta`) stand for either side; shortcuts use
// them, while key events report the side-specific keys.
class LogicalKeyboardKey {
 public:
  // Stores a view of the label without copying its characters, so they must outlive the key and
  // its copies; a string literal does. Being constexpr, it lets a key with constant arguments be
  // initialized before any dynamic initialization runs.
  constexpr LogicalKeyboardKey(std::uint64_t keyId, std::string_view keyLabel)
      : keyId_(keyId), keyLabel_(keyLabel) {}

  std::uint64_t keyId() const { return keyId_; }
  // The key's name for people: "S", "Delete", "Arrow Up", "Control Left".
  std::string_view keyLabel() const { return keyLabel_; }

  // Labels are ignored: two keys built with id 0x61 and different labels are equal.
  friend bool operator==(const LogicalKeyboardKey& a, const LogicalKeyboardKey& b) {
    return a.keyId_ == b.keyId_;
  }
  // Gives std::set its order. A hand-written <=> does not supply ==, hence the separate operator
  // above; both must read the same field, or a set and a direct comparison could disagree about
  // which keys are the same.
  friend auto operator<=>(const LogicalKeyboardKey& a, const LogicalKeyboardKey& b) {
    return a.keyId_ <=> b.keyId_;
  }

  // This is 2^32, far above 0x10FFFF, the highest Unicode code point. An id must stay 64 bits
  // wide: cut to 32, 0x100000061 would become 0x61, the code point of "a".
  static constexpr std::uint64_t kSpecialPlane = 0x100000000;
  // This is 2^33, so ids from kSpecialPlane up to 0x1FFFFFFFF stay below it and sort first.
  static constexpr std::uint64_t kSideIndependentPlane = 0x200000000;

  // The class is still incomplete at this point, so its own constants can only be declared here,
  // not given a constexpr value in place. Adding a key takes a declaration here and one definition
  // outside the class.
  static const LogicalKeyboardKey space;
  static const LogicalKeyboardKey keyA;
  static const LogicalKeyboardKey keyB;
  static const LogicalKeyboardKey keyC;
  static const LogicalKeyboardKey keyD;
  static const LogicalKeyboardKey keyE;
  static const LogicalKeyboardKey keyF;
  static const LogicalKeyboardKey keyG;
  static const LogicalKeyboardKey keyH;
  static const LogicalKeyboardKey keyI;
  static const LogicalKeyboardKey keyJ;
  static const LogicalKeyboardKey keyK;
  static const LogicalKeyboardKey keyL;
  static const LogicalKeyboardKey keyM;
  static const LogicalKeyboardKey keyN;
  static const LogicalKeyboardKey keyO;
  static const LogicalKeyboardKey keyP;
  static const LogicalKeyboardKey keyQ;
  static const LogicalKeyboardKey keyR;
  static const LogicalKeyboardKey keyS;
  static const LogicalKeyboardKey keyT;
  static const LogicalKeyboardKey keyU;
  static const LogicalKeyboardKey keyV;
  static const LogicalKeyboardKey keyW;
  static const LogicalKeyboardKey keyX;
  static const LogicalKeyboardKey keyY;
  static const LogicalKeyboardKey keyZ;
  static const LogicalKeyboardKey digit0;
  static const LogicalKeyboardKey digit1;
  static const LogicalKeyboardKey digit2;
  static const LogicalKeyboardKey digit3;
  static const LogicalKeyboardKey digit4;
  static const LogicalKeyboardKey digit5;
  static const LogicalKeyboardKey digit6;
  static const LogicalKeyboardKey digit7;
  static const LogicalKeyboardKey digit8;
  static const LogicalKeyboardKey digit9;
  static const LogicalKeyboardKey minus;
  static const LogicalKeyboardKey equal;
  static const LogicalKeyboardKey add;  // the "+" key of the main keyboard
  static const LogicalKeyboardKey bracketLeft;
  static const LogicalKeyboardKey bracketRight;
  static const LogicalKeyboardKey backslash;
  static const LogicalKeyboardKey semicolon;
  static const LogicalKeyboardKey quote;
  static const LogicalKeyboardKey backquote;
  static const LogicalKeyboardKey comma;
  static const LogicalKeyboardKey period;
  static const LogicalKeyboardKey slash;
  static const LogicalKeyboardKey enter;
  static const LogicalKeyboardKey escape;
  static const LogicalKeyboardKey backspace;
  static const LogicalKeyboardKey tab;
  static const LogicalKeyboardKey deleteKey;  // "delete" is a C++ keyword
  static const LogicalKeyboardKey insert;
  static const LogicalKeyboardKey home;
  static const LogicalKeyboardKey end;
  static const LogicalKeyboardKey pageUp;
  static const LogicalKeyboardKey pageDown;
  static const LogicalKeyboardKey arrowUp;
  static const LogicalKeyboardKey arrowDown;
  static const LogicalKeyboardKey arrowLeft;
  static const LogicalKeyboardKey arrowRight;
  static const LogicalKeyboardKey capsLock;
  static const LogicalKeyboardKey numLock;
  static const LogicalKeyboardKey f1;
  static const LogicalKeyboardKey f2;
  static const LogicalKeyboardKey f3;
  static const LogicalKeyboardKey f4;
  static const LogicalKeyboardKey f5;
  static const LogicalKeyboardKey f6;
  static const LogicalKeyboardKey f7;
  static const LogicalKeyboardKey f8;
  static const LogicalKeyboardKey f9;
  static const LogicalKeyboardKey f10;
  static const LogicalKeyboardKey f11;
  static const LogicalKeyboardKey f12;
  // These are constants apart from the digits, operators and enter above; whether a numpad key
  // matches one of those depends on their ids alone.
  static const LogicalKeyboardKey numpad0;
  static const LogicalKeyboardKey numpad1;
  static const LogicalKeyboardKey numpad2;
  static const LogicalKeyboardKey numpad3;
  static const LogicalKeyboardKey numpad4;
  static const LogicalKeyboardKey numpad5;
  static const LogicalKeyboardKey numpad6;
  static const LogicalKeyboardKey numpad7;
  static const LogicalKeyboardKey numpad8;
  static const LogicalKeyboardKey numpad9;
  static const LogicalKeyboardKey numpadAdd;
  static const LogicalKeyboardKey numpadSubtract;
  static const LogicalKeyboardKey numpadMultiply;
  static const LogicalKeyboardKey numpadDivide;
  static const LogicalKeyboardKey numpadDecimal;
  static const LogicalKeyboardKey numpadEnter;
  static const LogicalKeyboardKey numpadEqual;
  // A set of pressed keys holds the key exactly as the event reported it, so looking up one side
  // says nothing about the other.
  static const LogicalKeyboardKey controlLeft;
  static const LogicalKeyboardKey controlRight;
  static const LogicalKeyboardKey shiftLeft;
  static const LogicalKeyboardKey shiftRight;
  static const LogicalKeyboardKey altLeft;
  static const LogicalKeyboardKey altRight;
  static const LogicalKeyboardKey metaLeft;
  static const LogicalKeyboardKey metaRight;
  // Comparison does not fold the two sides into these keys. Code that accepts either side has to
  // test the plain, left and right keys, as isShiftPressed and trackHeldModifiers do.
  static const LogicalKeyboardKey control;
  static const LogicalKeyboardKey shift;
  static const LogicalKeyboardKey alt;
  static const LogicalKeyboardKey meta;

 private:
  std::uint64_t keyId_;
  std::string_view keyLabel_;
};

}  // namespace ui
