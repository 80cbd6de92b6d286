#include "ui/embedding/qt_keys.h"

#include <QtCore/QChar>
#include <Qt>
#include <unordered_map>

namespace ui {

namespace {

using K = LogicalKeyboardKey;

// X11 key codes of the right-hand modifier keys.
constexpr std::uint32_t kControlRightScanCode = 105, kShiftRightScanCode = 62, kAltRightScanCode = 108,
                        kMetaRightScanCode = 134;

const std::unordered_map<int, K>& namedKeys() {
  static const std::unordered_map<int, K> keys = {
      {Qt::Key_Space, K::space},         {Qt::Key_Minus, K::minus},           {Qt::Key_Equal, K::equal},
      {Qt::Key_Plus, K::add},
      {Qt::Key_BracketLeft, K::bracketLeft}, {Qt::Key_BracketRight, K::bracketRight},
      {Qt::Key_Backslash, K::backslash}, {Qt::Key_Semicolon, K::semicolon},   {Qt::Key_Apostrophe, K::quote},
      {Qt::Key_QuoteLeft, K::backquote}, {Qt::Key_Comma, K::comma},           {Qt::Key_Period, K::period},
      {Qt::Key_Slash, K::slash},         {Qt::Key_Return, K::enter},          {Qt::Key_Enter, K::numpadEnter},
      {Qt::Key_Escape, K::escape},       {Qt::Key_Backspace, K::backspace},   {Qt::Key_Tab, K::tab},
      {Qt::Key_Backtab, K::tab},         {Qt::Key_Delete, K::deleteKey},      {Qt::Key_Insert, K::insert},
      {Qt::Key_Home, K::home},           {Qt::Key_End, K::end},               {Qt::Key_PageUp, K::pageUp},
      {Qt::Key_PageDown, K::pageDown},   {Qt::Key_Up, K::arrowUp},            {Qt::Key_Down, K::arrowDown},
      {Qt::Key_Left, K::arrowLeft},      {Qt::Key_Right, K::arrowRight},      {Qt::Key_CapsLock, K::capsLock},
      {Qt::Key_NumLock, K::numLock},     {Qt::Key_F1, K::f1},                 {Qt::Key_F2, K::f2},
      {Qt::Key_F3, K::f3},               {Qt::Key_F4, K::f4},                 {Qt::Key_F5, K::f5},
      {Qt::Key_F6, K::f6},               {Qt::Key_F7, K::f7},                 {Qt::Key_F8, K::f8},
      {Qt::Key_F9, K::f9},               {Qt::Key_F10, K::f10},               {Qt::Key_F11, K::f11},
      {Qt::Key_F12, K::f12},
  };
  return keys;
}

// Keys of the numeric keypad, which Qt names as the main keyboard's keys
// with the keypad flag. Without Num Lock the digits arrive as Home, End and
// the arrows, which keep those names.
const std::unordered_map<int, K>& keypadKeys() {
  static const std::unordered_map<int, K> keys = {
      {Qt::Key_0, K::numpad0},        {Qt::Key_1, K::numpad1},          {Qt::Key_2, K::numpad2},
      {Qt::Key_3, K::numpad3},        {Qt::Key_4, K::numpad4},          {Qt::Key_5, K::numpad5},
      {Qt::Key_6, K::numpad6},        {Qt::Key_7, K::numpad7},          {Qt::Key_8, K::numpad8},
      {Qt::Key_9, K::numpad9},        {Qt::Key_Plus, K::numpadAdd},     {Qt::Key_Minus, K::numpadSubtract},
      {Qt::Key_Asterisk, K::numpadMultiply}, {Qt::Key_Slash, K::numpadDivide}, {Qt::Key_Period, K::numpadDecimal},
      {Qt::Key_Comma, K::numpadDecimal}, {Qt::Key_Enter, K::numpadEnter}, {Qt::Key_Equal, K::numpadEqual},
  };
  return keys;
}

// The keys of a US keyboard by X11 key code: what a key of a layout that
// types no Latin letters is named by, as desktop programs match shortcuts.
const std::unordered_map<std::uint32_t, K>& latinKeysByPlace() {
  static const std::unordered_map<std::uint32_t, K> keys = {
      {24, K::keyQ}, {25, K::keyW}, {26, K::keyE}, {27, K::keyR}, {28, K::keyT}, {29, K::keyY},
      {30, K::keyU}, {31, K::keyI}, {32, K::keyO}, {33, K::keyP}, {34, K::bracketLeft}, {35, K::bracketRight},
      {38, K::keyA}, {39, K::keyS}, {40, K::keyD}, {41, K::keyF}, {42, K::keyG}, {43, K::keyH},
      {44, K::keyJ}, {45, K::keyK}, {46, K::keyL}, {47, K::semicolon}, {48, K::quote}, {49, K::backquote},
      {51, K::backslash}, {52, K::keyZ}, {53, K::keyX}, {54, K::keyC}, {55, K::keyV}, {56, K::keyB},
      {57, K::keyN}, {58, K::keyM}, {59, K::comma}, {60, K::period}, {61, K::slash},
  };
  return keys;
}

// The letters A to Z; made at first use, after the keys' own constants.
const K& latinLetterKey(int index) {
  static const K letters[] = {K::keyA, K::keyB, K::keyC, K::keyD, K::keyE, K::keyF, K::keyG, K::keyH, K::keyI,
                              K::keyJ, K::keyK, K::keyL, K::keyM, K::keyN, K::keyO, K::keyP, K::keyQ, K::keyR,
                              K::keyS, K::keyT, K::keyU, K::keyV, K::keyW, K::keyX, K::keyY, K::keyZ};
  return letters[index];
}

// A letter beyond Latin-1: Qt names such keys by the letter's code point.
bool typesOtherScriptLetter(int qtKey) {
  return qtKey > 0xff && qtKey <= 0xffff && QChar(char16_t(qtKey)).isLetter();
}

// The Latin key of a key that types a letter of another script: the
// layout's own Latin symbol for it when the key event carries one, else the
// US key at the same place.
std::optional<K> latinKeyOf(const QtKeyPress& press) {
  const std::uint32_t symbol = press.nativeVirtualKey;
  if (symbol >= 'a' && symbol <= 'z') return latinLetterKey(int(symbol - 'a'));
  if (symbol >= 'A' && symbol <= 'Z') return latinLetterKey(int(symbol - 'A'));
  const auto it = latinKeysByPlace().find(press.nativeScanCode);
  if (it != latinKeysByPlace().end()) return it->second;
  return std::nullopt;
}

}  // namespace

std::optional<LogicalKeyboardKey> logicalKeyFromQt(const QtKeyPress& press) {
  const int qtKey = press.key;
  const std::uint32_t scanCode = press.nativeScanCode;
  switch (qtKey) {
    case Qt::Key_Control: return scanCode == kControlRightScanCode ? K::controlRight : K::controlLeft;
    case Qt::Key_Shift: return scanCode == kShiftRightScanCode ? K::shiftRight : K::shiftLeft;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return scanCode == kAltRightScanCode || qtKey == Qt::Key_AltGr ? K::altRight : K::altLeft;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return scanCode == kMetaRightScanCode || qtKey == Qt::Key_Super_R ? K::metaRight : K::metaLeft;
    default: break;
  }
  static const K digits[] = {K::digit0, K::digit1, K::digit2, K::digit3, K::digit4, K::digit5, K::digit6, K::digit7, K::digit8, K::digit9};
  if (press.keypad) {
    auto it = keypadKeys().find(qtKey);
    if (it != keypadKeys().end()) return it->second;
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return latinLetterKey(qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return digits[qtKey - Qt::Key_0];
  auto it = namedKeys().find(qtKey);
  if (it != namedKeys().end()) return it->second;
  if (typesOtherScriptLetter(qtKey)) return latinKeyOf(press);
  return std::nullopt;
}

}  // namespace ui
