/*
 * Fills the identity from build-time macros and splits the product version at its first "+".
 */
#include "base/src/package_identity.h"

#include <folivra/version.h>

namespace folivra {

PackageIdentity PackageIdentity::current() {
  return {FOLIVRA_PRODUCT_NAME, FOLIVRA_INTERNAL_NAME, FOLIVRA_PRODUCT_VERSION};
}

std::string PackageIdentity::version() const {
  // Without a "+", find gives npos and substr keeps the whole text.
  return productVersion.substr(0, productVersion.find('+'));
}

std::string PackageIdentity::buildNumber() const {
  auto plus = productVersion.find('+');
  return plus == std::string::npos ? std::string() : productVersion.substr(plus + 1);
}

}  // namespace folivra
