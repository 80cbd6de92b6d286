/*
 * Keeps one password for the whole process and adds it to the first PDF item that the processor
 * finds encrypted; with none set, the items come back unchanged.
 */
#include "pdf/src/locked_page_copy.h"

#include <random>
#include <utility>

#include "pdf/src/processor.h"

namespace folivra {

using nlohmann::json;

namespace {

std::string& lockedCopyPassword() {
  static std::string password;
  return password;
}

}  // namespace

std::string newLockedCopyPassword() {
  constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string password;
  for (int i = 0; i < 32; ++i) {
    // High digit first: 0xa7 adds "a7", so 32 rounds give 64 characters.
    const unsigned byte = random() & 0xFF;
    password += kHex[byte >> 4];
    password += kHex[byte & 0x0F];
  }
  return password;
}

void setLockedCopyPassword(std::string password) { lockedCopyPassword() = std::move(password); }

ui::Future<std::vector<json>> withLockedCopyPassword(std::vector<json> items) {
  // Copied before the waits, so a password set meanwhile does not change this run.
  const std::string password = lockedCopyPassword();
  if (password.empty()) co_return items;
  for (json& item : items) {
    const auto url = item.find("url");
    if (item.value("format", "") != "pdf" || url == item.end() || !url->is_string()) continue;
    if (!co_await Processor::instance().isEncrypted(url->get<std::string>())) continue;
    item["password"] = password;
    break;
  }
  co_return items;
}

}  // namespace folivra
