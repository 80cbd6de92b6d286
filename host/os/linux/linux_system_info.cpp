#include "host/os/linux/linux_system_info.h"

#include <pwd.h>
#include <unistd.h>
#include <QtCore/QByteArray>
#include <QtCore/QMessageAuthenticationCode>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <fstream>

namespace gui {

namespace {

// Keys the derivation, so that this application's id differs from any other's.
constexpr char kApplicationKey[] = "9c1b6e2f4d8a47f1b35e0a7c62d9f814";

bool IsMachineIdText(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The application-specific form of a machine id, as systemd derives it: an
// HMAC-SHA256 keyed by the machine id, cut to 128 bits and marked as a
// version 4 UUID.
std::string ApplicationSpecificId(const std::string& machineIdText) {
  const auto machineId = QByteArray::fromHex(QByteArray::fromStdString(machineIdText));
  const auto application = QByteArray::fromHex(kApplicationKey);
  auto id = QMessageAuthenticationCode::hash(application, machineId, QCryptographicHash::Sha256).left(16);
  id[6] = static_cast<char>((id[6] & 0x0F) | 0x40);
  id[8] = static_cast<char>((id[8] & 0x3F) | 0x80);
  return id.toHex().toStdString();
}

}  // namespace

LinuxSystemInfo::LinuxSystemInfo(std::string machineIdFile) : machineIdFile_(std::move(machineIdFile)) {}

std::string LinuxSystemInfo::machineId() {
  std::ifstream file(machineIdFile_);
  std::string text;
  if (!std::getline(file, text) || !IsMachineIdText(text)) return {};
  return ApplicationSpecificId(text);
}

std::string LinuxSystemInfo::userName() {
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name ? found->pw_name : "";
}

std::vector<std::string> LinuxSystemInfo::fontFamilies() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  std::vector<std::string> families;
  for (const auto& family : QFontDatabase::families()) families.push_back(family.toStdString());
  return families;
}

}  // namespace gui
