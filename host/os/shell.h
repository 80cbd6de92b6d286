#pragma once

#include <string>

namespace gui {

// The desktop's handling of files. Failures are quiet.
class Shell {
 public:
  virtual ~Shell() = default;

  // Opens the file with the program the desktop associates with it.
  virtual void openWithDefaultProgram(const std::string& path) = 0;
  // Shows the file in the desktop's file browser, selected where it can be.
  virtual void revealInFileBrowser(const std::string& path) = 0;
};

}  // namespace gui
