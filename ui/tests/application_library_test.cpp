/*
 * Loads an application as a shared library and calls its entry, then checks what a library that
 * cannot be loaded reports.
 */
#include "ui/embedding/application_library.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(ApplicationLibrary, LoadsTheLibraryAndCallsItsEntry) {
  ApplicationLibrary library(UI_TEST_APPLICATION);
  ASSERT_TRUE(library.isLoaded()) << library.errorString();
  int value = 21;
  // The entry receives the pointer: 21 goes in and 42 comes back.
  EXPECT_EQ(library.run(&value), 42);
}

TEST(ApplicationLibrary, ReportsAMissingLibraryWithoutCrashing) {
  ApplicationLibrary library("no/such/app.so");
  EXPECT_FALSE(library.isLoaded());
  EXPECT_FALSE(library.errorString().empty());
  EXPECT_EQ(library.run(nullptr), -1);
}

}  // namespace
}  // namespace ui
