/*
 * Loads a shared library with dlopen and looks up its entry; run() calls through that pointer, and
 * the destructor closes the handle.
 */
#include "ui/embedding/application_library.h"

#include <dlfcn.h>

namespace ui {

ApplicationLibrary::ApplicationLibrary(const std::string& path) {
  // RTLD_NOW makes unresolved functions fail here, not in mid-run.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    error_ = reason ? reason : "cannot load " + path;
    return;
  }
  entry_ = reinterpret_cast<ApplicationEntry>(dlsym(handle_, kApplicationEntrySymbol));
  if (!entry_) {
    error_ = std::string(path) + " has no entry " + kApplicationEntrySymbol;
    dlclose(handle_);
    handle_ = nullptr;
  }
}

ApplicationLibrary::~ApplicationLibrary() {
  if (handle_) dlclose(handle_);
}

int ApplicationLibrary::run(EngineContext* engine) const { return entry_ ? entry_(engine) : -1; }

}  // namespace ui
