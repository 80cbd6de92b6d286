#pragma once

#include <string>
#include <string_view>

namespace folivra {

// What the application knows of the program it runs in.
struct PackageIdentity {
  std::string productName;
  std::string internalName;
  std::string productVersion;  // "1.2.3+45": the part after "+" is the build number

  static PackageIdentity current();

  std::string version() const;      // "1.2.3"
  std::string buildNumber() const;  // "45", or "" when the version has none
};

}  // namespace folivra
