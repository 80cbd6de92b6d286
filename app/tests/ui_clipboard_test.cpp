/*
 * Checks a clipboard that passes objects through a system clipboard able to hold only text.
 * Copying puts the data's own text there, or a generated key when it has none, and pasting hands
 * the remembered object back only while that key is still found.
 */
#include "base/src/ui_clipboard.h"

#include <gtest/gtest.h>

namespace folivra {
namespace {

// The system clipboard as a variable.
class UIClipboardTest : public ::testing::Test {
 protected:
  // No value means that the system clipboard holds no text.
  std::optional<std::string> systemText;
  UIClipboard clipboard{[this] { return systemText; }, [this](const std::string& text) { systemText = text; }};
};

TEST_F(UIClipboardTest, PastesTheCopiedObjectThroughItsKey) {
  auto data = std::make_shared<UIClipboardData>(std::nullopt, std::any(42));
  clipboard.setData(data);
  EXPECT_EQ(systemText, data->key());
  EXPECT_TRUE(data->key().starts_with(UIClipboard::marker() + "-"));
  EXPECT_EQ(UIClipboard::marker().size(), 17u);
  EXPECT_EQ(clipboard.getData(), data);
}

TEST_F(UIClipboardTest, TextCopiedElsewhereWins) {
  clipboard.setData(std::make_shared<UIClipboardData>(std::nullopt, std::any(1)));
  // This is not a key, so it pastes as plain text without an object.
  systemText = "from another program";
  auto pasted = clipboard.getData();
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->text(), "from another program");
  EXPECT_FALSE(pasted->object().has_value());
}

TEST_F(UIClipboardTest, OnlyTheLatestObjectPastes) {
  auto a = std::make_shared<UIClipboardData>(std::nullopt, std::any(1));
  auto b = std::make_shared<UIClipboardData>(std::nullopt, std::any(2));
  clipboard.setData(a);
  std::string keyOfA = *systemText;
  clipboard.setData(b);
  EXPECT_NE(a->key(), b->key());
  EXPECT_EQ(clipboard.getData(), b);
  // An outdated key is still recognised as a key: it pastes nothing, rather than appearing as
  // text.
  systemText = keyOfA;
  EXPECT_EQ(clipboard.getData(), nullptr);
  systemText = b->key();
  EXPECT_EQ(clipboard.getData(), nullptr);  // forgotten by the mismatch
}

TEST_F(UIClipboardTest, DataWithTextPutsTheTextAndPastesAsNewText) {
  auto data = std::make_shared<UIClipboardData>("Chapter 1", std::any(7));
  clipboard.setData(data);
  EXPECT_EQ(systemText, "Chapter 1");
  auto pasted = clipboard.getData();
  ASSERT_TRUE(pasted);
  EXPECT_NE(pasted, data);
  EXPECT_EQ(pasted->text(), "Chapter 1");
}

TEST_F(UIClipboardTest, AnEmptySystemClipboardPastesNothingAndKeepsTheData) {
  auto data = std::make_shared<UIClipboardData>(std::nullopt, std::any(1));
  clipboard.setData(data);
  // Missing text is no mismatch, so unlike an outdated key it does not make the clipboard forget
  // its data.
  systemText.reset();
  EXPECT_EQ(clipboard.getData(), nullptr);
  systemText = data->key();
  EXPECT_EQ(clipboard.getData(), data);
}

}  // namespace
}  // namespace folivra
