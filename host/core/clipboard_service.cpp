/*
 * Serves clipboard requests by translating between JSON items and the system's typed entries.
 * Reading turns PDF and image content into temporary files and hands out their paths, while text
 * and private data travel inside the item. Writing goes the other way: it loads the named files,
 * converts images to PNG and replaces the clipboard in one call. The temporary files belong to the
 * Clipboard object and are removed with it.
 */
#include "host/core/clipboard_service.h"

#include <algorithm>
#include <array>

#include "host/core/request_members.h"
#include "host/core/window_service.h"
#include "host/os/file_system.h"
#include "host/os/image_codec.h"

namespace gui {

using nlohmann::json;

namespace {

constexpr const char* kPrivateFormat = "folivra.mac/private";
// Format names an item may carry to have its file written as an image; whichever is named, the
// entry is stored as PNG.
constexpr std::array<std::string_view, 6> kImageFormats = {"image/*",        "image/png", "image/jpeg",
                                                           "image/jpeg2000", "image/gif", "image/tiff"};
// Names already taken (left by an earlier run of the same id, or put in the
// way) are passed over; after this many the content is not copied out.
constexpr int kNameTries = 64;

bool Offers(const std::vector<std::string>& formats, std::string_view mimeType) {
  return std::find(formats.begin(), formats.end(), mimeType) != formats.end();
}

bool IsImageType(std::string_view mimeType) { return mimeType.starts_with("image/"); }

// The text up to a terminating zero, which some programs include.
std::string TextBefore0(std::string bytes) {
  // Without a zero, find returns npos and min keeps the full size; "ab\0c" is cut from 4 bytes to
  // 2.
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  return bytes;
}

}  // namespace

Clipboard::Clipboard(SystemClipboard& system, ImageCodec& images, FileSystem& files, int processId)
    : system_(system), images_(images), files_(files), processId_(processId) {}

// Paths returned by Read stop working here, so whoever uses such a file must do so while this
// object lives.
Clipboard::~Clipboard() {
  for (const std::string& path : made_) files_.remove(path);
}

// The private item comes first and may be joined by one more: PDF, else image, else text. A PDF or
// image that cannot be turned into a file falls through to the next kind.
json Clipboard::Read(bool formatsOnly) {
  json items = json::array();
  const std::vector<std::string> formats = system_.formats();
  if (Offers(formats, kPrivateMimeType)) {
    json item{{"format", kPrivateFormat}};
    if (!formatsOnly) {
      // Private data that reads as empty leaves the item without "data", though its format is
      // still listed.
      std::string bytes = system_.read(kPrivateMimeType).value_or("");
      if (!bytes.empty()) item["data"] = std::move(bytes);
    }
    items.push_back(std::move(item));
  }
  if (Offers(formats, kPdfMimeType)) {
    // Answers from the offered types alone, so asking for formats reads no content and creates no
    // file.
    if (formatsOnly) {
      items.push_back({{"format", "pdf"}});
      return items;
    }
    const std::string path = ClipboardDataToFile(system_.read(kPdfMimeType).value_or(""), ".pdf");
    if (!path.empty()) {
      items.push_back({{"format", "pdf"}, {"url", path}});
      return items;
    }
  }
  if (std::any_of(formats.begin(), formats.end(), IsImageType)) {
    if (formatsOnly) {
      // The general name is used because nothing is decoded here; a full read reports image/png,
      // the type of the file it makes.
      items.push_back({{"format", "image/*"}});
      return items;
    }
    const std::string path = ClipboardImageToPngFile(formats);
    if (!path.empty()) {
      items.push_back({{"format", "image/png"}, {"url", path}});
      return items;
    }
  }
  for (const char* textType : {kTextMimeType, kPlainTextMimeType}) {
    if (!Offers(formats, textType)) continue;
    json item{{"format", "text"}};
    if (!formatsOnly) item["data"] = TextBefore0(system_.read(textType).value_or(""));
    items.push_back(std::move(item));
    // Both text types would give the same kind of item, so only the first one offered is used.
    break;
  }
  return items;
}

// Collects entries from all items before touching the clipboard. Entries are unique by type, so of
// two items for the same type the later usable one wins.
void Clipboard::Write(const json& items) {
  std::vector<ClipboardEntry> entries;
  for (const json& item : items.is_array() ? items : json::array()) {
    if (!item.is_object() || !item.contains("format")) continue;
    const std::string format = StringOr(item, "format");
    // Read for every item, so that one that is not a string is malformed whatever the format.
    const std::string url = StringOr(item, "url");
    const auto data = item.find("data");
    const bool hasText = data != item.end() && data->is_string();
    if (format == "pdf") {
      // An unreadable or empty file gives empty bytes, which SetClipboardBytes ignores, so an
      // earlier PDF entry stays.
      SetClipboardBytes(entries, kPdfMimeType, ReadWholeFile(url));
    } else if (format == kPrivateFormat && hasText) {
      SetClipboardBytes(entries, kPrivateMimeType, data->get<std::string>());
    } else if (std::find(kImageFormats.begin(), kImageFormats.end(), format) != kImageFormats.end()) {
      PutImageFile(entries, url);
    } else if (format == "text" && hasText) {
      // Empty text is still text: it replaces what was there.
      const std::string text = data->get<std::string>();
      // Both text types are removed and added together, so they cannot end up holding different
      // texts.
      std::erase_if(entries, [](const ClipboardEntry& entry) {
        return entry.first == kTextMimeType || entry.first == kPlainTextMimeType;
      });
      entries.emplace_back(kTextMimeType, text);
      entries.emplace_back(kPlainTextMimeType, text);
    }
  }
  // Runs even when no item was usable; the list is then empty.
  system_.write(entries);
}

void Clipboard::Clear() { system_.clear(); }

std::string Clipboard::TempClipPath(const std::string& folder, std::string_view suffix) {
  // The counter moves on with each call, so a retry gets a new name: process 41 with the counter
  // at 7 gives folivra-clip-41-7.pdf, then 8 is next.
  return folder + "/folivra-clip-" + std::to_string(processId_) + "-" + std::to_string(counter_++) +
         std::string(suffix);
}

// Returns the new file's path, or an empty string when there are no bytes, no folder, a failed
// write or no free name.
std::string Clipboard::ClipboardDataToFile(std::string_view bytes, std::string_view suffix) {
  if (bytes.empty()) return {};
  const std::string folder = files_.privateTempDir();
  if (folder.empty()) return {};
  for (int tries = 0; tries < kNameTries; ++tries) {
    const std::string path = TempClipPath(folder, suffix);
    switch (files_.createNew(path, bytes)) {
      case NewFile::created:
        // Recorded only when created here, so the destructor does not remove a file that already
        // had the name.
        made_.push_back(path);
        return path;
      case NewFile::nameTaken:
        // Continues the for loop, not the switch, and so tries the next name.
        continue;
      case NewFile::failed:
        return {};
    }
  }
  return {};
}

std::string Clipboard::ClipboardImageToPngFile(const std::vector<std::string>& formats) {
  // PNG first, as the system offers it most faithfully; every image is
  // decoded before it becomes a file, so a broken one never reaches the engine.
  std::vector<std::string> images{kPngMimeType};
  // PNG is left out here because it already heads the list and would be decoded twice.
  std::copy_if(formats.begin(), formats.end(), std::back_inserter(images),
               [](const std::string& type) { return IsImageType(type) && type != kPngMimeType; });
  for (const std::string& type : images) {
    if (!Offers(formats, type)) continue;
    const auto png = images_.toPng(system_.read(type).value_or(""));
    // A type that fails to decode gives way to the next, but once one decodes its result is final,
    // even if no file could be made.
    if (png) return ClipboardDataToFile(*png, ".png");
  }
  return {};
}

std::string Clipboard::ReadWholeFile(const std::string& path) {
  if (path.empty()) return {};
  return files_.read(path).value_or("");
}

void Clipboard::SetClipboardBytes(std::vector<ClipboardEntry>& entries, const std::string& mimeType,
                                  std::string bytes) {
  // Empty bytes leave the list untouched instead of erasing an earlier entry of this type.
  if (mimeType.empty() || bytes.empty()) return;
  std::erase_if(entries, [&](const ClipboardEntry& entry) { return entry.first == mimeType; });
  entries.emplace_back(mimeType, std::move(bytes));
}

void Clipboard::PutImageFile(std::vector<ClipboardEntry>& entries, const std::string& path) {
  const std::string encoded = ReadWholeFile(path);
  if (encoded.empty()) return;
  // An image that does not decode adds nothing and keeps any PNG entry already collected.
  if (auto png = images_.toPng(encoded)) SetClipboardBytes(entries, kPngMimeType, std::move(*png));
}

// The handlers hold the clipboard by reference, so it must outlive their use in the table.
void AddClipboardServices(ServiceTable& services, Clipboard& clipboard) {
  services.AddImmediate("/Clipboard.Read", [&clipboard](const json& request) {
    return json{{"data", clipboard.Read(RequiredBool(request, "formatsOnly"))}};
  });
  services.AddImmediate("/Clipboard.Write", [&clipboard](const json& request) {
    const auto data = request.find("data");
    // A request without "data" is handled as an empty list, which still reaches the system
    // clipboard as a write.
    clipboard.Write(data == request.end() ? json::array() : *data);
    return json::object();
  });
  services.AddImmediate("/Clipboard.Clear", [&clipboard](const json&) {
    clipboard.Clear();
    return json::object();
  });
}

}  // namespace gui
