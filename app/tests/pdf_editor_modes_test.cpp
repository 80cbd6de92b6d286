/*
 * Checks when the editor's mode changes: at once from none, by way of none and after
 * kModeSwitchDelay between two tool modes, and not at all unless the document is open. A listener
 * records each domain as the notifier reports it, so the passing NONE is seen as well as the final
 * mode. A fake loop supplies the time, which lets the tests step right up to the end of the delay.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/src/editor.h"
#include "tests/support/editor_fixture.h"

namespace folivra {
namespace {

class EditorModesTest : public testing::EditorFixture {
 protected:
  // The domains the mode notifier has held, in order.
  void followModes(Editor& editor) {
    editor.modeNotifier().addListener([this, &editor] { modes.push_back(editor.mode().domain()); });
  }
  std::size_t clears() const { return engine.receivedNamed("/Selection.Clear").size(); }

  std::vector<std::string> modes;
};

// The full delay passes before the check, so a switch that was merely postponed would be caught
// too.
TEST_F(EditorModesTest, ModesChangeOnlyOnceTheDocumentOpened) {
  Editor& editor = openEditor();
  editor.setMode(editor.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);
  EXPECT_TRUE(editor.mode().isNone());
  EXPECT_EQ(clears(), 0u);
}

TEST_F(EditorModesTest, LeavingAToolModePassesThroughNoneBeforeTheNextOne) {
  Editor& editor = loadedEditor();
  followModes(editor);
  editor.setMode(editor.annotationMode());  // from none: at once
  editor.setMode(editor.annotationMode());  // the same: nothing
  editor.setMode(editor.contentMode());
  loop.advance(Editor::kModeSwitchDelay - std::chrono::milliseconds(1));
  EXPECT_TRUE(editor.mode().isNone());
  loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(modes, (std::vector<std::string>{"ANNOTATION", "NONE", "CONTENT"}));
  loop.runUntilIdle();
  // Three calls were made, but asking for the current mode again is no change and clears nothing.
  EXPECT_EQ(clears(), 2u);  // one per change asked for

  // A later request replaces the pending switch; going back to none cancels it.
  modes.clear();
  editor.setMode(editor.annotationMode());
  // The switch to annotation was still pending. Leaving the content mode has already reported
  // NONE, so the reset adds no second one.
  editor.resetMode();
  loop.advance(std::chrono::seconds(1));
  EXPECT_EQ(modes, (std::vector<std::string>{"NONE"}));
  EXPECT_TRUE(editor.mode().isNone());
}

TEST_F(EditorModesTest, ToggleSwitchesToAModeAndBackToNone) {
  Editor& editor = loadedEditor();
  followModes(editor);
  EXPECT_EQ(&editor.toggleMode(editor.annotationMode()), &editor.annotationMode());
  EXPECT_TRUE(editor.mode().isAnnotation()) << "from none at once";
  EXPECT_EQ(&editor.toggleMode(editor.annotationMode()), &editor.noneMode());
  EXPECT_TRUE(editor.mode().isNone()) << "back at once";
  loop.advance(std::chrono::seconds(1));
  EXPECT_EQ(modes, (std::vector<std::string>{"ANNOTATION", "NONE"})) << "nothing more later";
  EXPECT_EQ(&editor.resetMode(), &editor.noneMode());
}

// Compares addresses: a label stands for its mode by identity, and an unknown label falls back to
// none.
TEST_F(EditorModesTest, LabelsNameTheirModes) {
  Editor& editor = loadedEditor();
  EXPECT_EQ(&editor.labelToMode(ModeLabels::annotation()), &editor.annotationMode());
  EXPECT_EQ(&editor.labelToMode(ModeLabels::content()), &editor.contentMode());
  EXPECT_EQ(&editor.labelToMode(ModeLabels::none()), &editor.noneMode());
  const ModeLabel other([] { return std::string("Annotate"); });
  EXPECT_EQ(&editor.labelToMode(other), &editor.noneMode()) << "the same text is not the label";
}

TEST_F(EditorModesTest, ASwitchPendingWhenTheDocumentStopsBeingOpenDoesNotHappen) {
  Editor& editor = loadedEditor();
  editor.setMode(editor.annotationMode());
  editor.setMode(editor.contentMode());
  // The mode is none at this point with content pending; the load phase has to be looked at again
  // when the delay ends.
  editor.loadPhase().setValue(EditorLoadPhase::failed);
  loop.advance(Editor::kModeSwitchDelay);
  EXPECT_TRUE(editor.mode().isNone());
}

}  // namespace
}  // namespace folivra
