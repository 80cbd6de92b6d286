/*
 * Keeps the offered entries as one list, which a write replaces whole and reads search by type.
 */
#pragma once

#include <algorithm>

#include "host/os/system_clipboard.h"

namespace gui {

// A clipboard in memory, for tests: the entries in their order of offer.
class FakeSystemClipboard final : public SystemClipboard {
 public:
  std::vector<ClipboardEntry> entries;

  void clear() override { entries.clear(); }
  void write(const std::vector<ClipboardEntry>& content) override { entries = content; }
  std::vector<std::string> formats() override {
    std::vector<std::string> types;
    // Duplicate types are listed as often as they were offered.
    for (const auto& entry : entries) types.push_back(entry.first);
    return types;
  }
  std::optional<std::string> read(const std::string& mimeType) override {
    // The first entry of a type wins; the match is exact, so case and parameters count.
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const ClipboardEntry& offered) { return offered.first == mimeType; });
    if (entry == entries.end()) return std::nullopt;
    return entry->second;
  }
};

}  // namespace gui
