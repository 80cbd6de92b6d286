#include "ui/embedding/qt_keys.h"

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

}  // namespace

std::optional<LogicalKeyboardKey> logicalKeyFromQt(int qtKey, std::uint32_t scanCode) {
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
  static const K letters[] = {K::keyA, K::keyB, K::keyC, K::keyD, K::keyE, K::keyF, K::keyG, K::keyH, K::keyI, K::keyJ, K::keyK, K::keyL, K::keyM, K::keyN, K::keyO, K::keyP, K::keyQ, K::keyR, K::keyS, K::keyT, K::keyU, K::keyV, K::keyW, K::keyX, K::keyY, K::keyZ};
  static const K digits[] = {K::digit0, K::digit1, K::digit2, K::digit3, K::digit4, K::digit5, K::digit6, K::digit7, K::digit8, K::digit9};
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return letters[qtKey - Qt::Key_A];
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return digits[qtKey - Qt::Key_0];
  auto it = namedKeys().find(qtKey);
  if (it != namedKeys().end()) return it->second;
  return std::nullopt;
}

}  // namespace ui
