/*
 * Checks that refused names end up in a single message box, that an empty list shows none, and
 * that the box belongs to the program's window without blocking it.
 */
#include <gtest/gtest.h>

#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include "host/os/linux/refused_names_notice.h"
#include "test_application.h"

namespace gui {
namespace {

TEST(RefusedNames, TheUserIsToldInOneMessageBox) {
  TestApplication<QApplication> application;
  // Searches the live top-level widgets on each call, so a box already deleted gives null, not a
  // stale pointer.
  const auto shownBox = [] {
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "refusedNames") box = qobject_cast<QMessageBox*>(widget);
    }
    return box;
  };
  TellRefusedNames({});
  EXPECT_EQ(shownBox(), nullptr);
  QWindow window;
  TellRefusedNames({"Cannot open A", "Cannot open B"}, &window);
  QMessageBox* box = shownBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  ASSERT_NE(box->windowHandle(), nullptr);
  EXPECT_EQ(box->windowHandle()->transientParent(), &window) << "kept above the program's window";
  EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "the program's window stays usable";
  EXPECT_EQ(box->text(), "Cannot open A\n\nCannot open B");
  box->close();
  // No event loop runs here, so the deletion that closing the box leaves pending has to be
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shownBox(), nullptr) << "gone once closed";
}

}  // namespace
}  // namespace gui
