#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include "host/os/linux/refused_names_notice.h"

namespace gui {
namespace {

TEST(RefusedNames, TheUserIsToldInOneMessageBox) {
  int argc = 1;
  char name[11] = "host_tests";
  char* argv[2] = {name, nullptr};
  QApplication application{argc, argv};
  const auto shownBox = [] {
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "refusedNames") box = qobject_cast<QMessageBox*>(widget);
    }
    return box;
  };
  TellRefusedNames({});
  EXPECT_EQ(shownBox(), nullptr);
  TellRefusedNames({"Cannot open A", "Cannot open B"});
  QMessageBox* box = shownBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), "Cannot open A\n\nCannot open B");
  box->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shownBox(), nullptr) << "gone once closed";
}

}  // namespace
}  // namespace gui
