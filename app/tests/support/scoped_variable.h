#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace folivra::testing {

// Sets an environment variable for the life of the object; none unsets it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::filesystem::path>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace folivra::testing
