#pragma once

#include <string>

namespace ui {

struct EngineContext;

// The entry every application library exports:
//   extern "C" int ui_application_main(ui::EngineContext* engine);
// The embedding calls it once, on the main thread, after the engine for the
// window exists; it returns 0 when the application started.
using ApplicationEntry = int (*)(EngineContext* engine);
inline constexpr const char* kApplicationEntrySymbol = "ui_application_main";

// A loaded application library (the "app.so" beside the program). Unloading
// happens when the object goes away.
class ApplicationLibrary {
 public:
  // Loads the library at `path` and finds its entry; on failure `isLoaded()`
  // is false and `errorString()` says why.
  explicit ApplicationLibrary(const std::string& path);
  ~ApplicationLibrary();

  ApplicationLibrary(const ApplicationLibrary&) = delete;
  ApplicationLibrary& operator=(const ApplicationLibrary&) = delete;

  bool isLoaded() const { return entry_ != nullptr; }
  const std::string& errorString() const { return error_; }

  // Calls the entry; returns its result, or -1 when nothing is loaded.
  int run(EngineContext* engine) const;

 private:
  void* handle_ = nullptr;
  ApplicationEntry entry_ = nullptr;
  std::string error_;
};

}  // namespace ui
