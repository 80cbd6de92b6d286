/*
 * Gathers facts from build constants and from the system and file ports, which are held by
 * reference and must outlive the object. Only the machine id is kept; the other facts are asked
 * for anew at each call.
 */
#include "host/core/system_facts.h"

#include <folivra/version.h>
#include <filesystem>
#include <set>

#include "host/os/file_system.h"
#include "host/os/system_info.h"

namespace gui {

std::string ProductIdentifier() { return FOLIVRA_PRODUCT_NAME; }

// The build number travels separately, behind "+" in the product version.
std::string AppVersion() { return FOLIVRA_VERSION; }

SystemFacts::SystemFacts(SystemInfo& system, FileSystem& files) : system_(system), files_(files) {}

std::string SystemFacts::MachineId() {
  // Callers on other threads wait here until the first has stored the id, so it is read below
  // without a lock.
  std::call_once(machineIdOnce_, [this] { machineId_ = system_.machineId(); });
  return machineId_;
}

std::string SystemFacts::UserName() { return system_.userName(); }

std::vector<std::string> SystemFacts::AvailableFontFamilies() {
  // The set both sorts the names and drops duplicates.
  std::set<std::string> families;
  for (auto& family : system_.fontFamilies())
    if (!family.empty() && family.front() != '@') families.insert(std::move(family));
  return {families.begin(), families.end()};
}

std::string SystemFacts::ExecutableFolder() { return files_.executableDir(); }

std::string SystemFacts::EngineDataPath() {
  return (std::filesystem::path(ExecutableFolder()) / "zelk_icudtl.dat").string();
}

}  // namespace gui
