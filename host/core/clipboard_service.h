#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/os/system_clipboard.h"

namespace gui {

class FileSystem;
class ImageCodec;
class ServiceTable;

// The clipboard's MIME types for the application's kinds of content.
inline constexpr const char* kPdfMimeType = "application/pdf";
inline constexpr const char* kPngMimeType = "image/png";
// The application's reference to one of its own page elements.
inline constexpr const char* kPrivateMimeType = "application/x-folivra-private";
inline constexpr const char* kTextMimeType = "text/plain;charset=utf-8";
// What Qt and most programs offer text as.
inline constexpr const char* kPlainTextMimeType = "text/plain";

// Translates between the application's clipboard items ({"format", "url" or
// "data"}) and the system clipboard. Documents and images travel as files
// that this host makes in its private temporary folder, each under a new
// name, and deletes when it ends. Main thread only.
class Clipboard {
 public:
  Clipboard(SystemClipboard& system, ImageCodec& images, FileSystem& files, int processId);
  // Deletes the clipboard files it made.
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // The items on the clipboard: the application's private reference first,
  // then at most one of a document, an image or text. With formatsOnly the
  // items carry only their "format" and no file is made.
  nlohmann::json Read(bool formatsOnly);
  // Replaces the clipboard's content with the items' (an array; anything
  // else empties it). Items that cannot be read put nothing; a "format" or
  // "url" that is not a string is malformed and throws the JSON library's error.
  void Write(const nlohmann::json& items);
  void Clear();

 private:
  // The next name for a clipboard file in `folder`.
  std::string TempClipPath(const std::string& folder, std::string_view suffix);
  // A new file holding the bytes; "" when there are none or no new file
  // could be made.
  std::string ClipboardDataToFile(std::string_view bytes, std::string_view suffix);
  // A PNG file of the first image on offer that decodes; "" when none does.
  std::string ClipboardImageToPngFile(const std::vector<std::string>& formats);
  std::string ReadWholeFile(const std::string& path);
  // Puts the bytes under the type, in place of earlier ones; empty bytes put nothing.
  static void SetClipboardBytes(std::vector<ClipboardEntry>& entries, const std::string& mimeType,
                                std::string bytes);
  // The image file, in any format the codec reads, as PNG.
  void PutImageFile(std::vector<ClipboardEntry>& entries, const std::string& path);

  SystemClipboard& system_;
  ImageCodec& images_;
  FileSystem& files_;
  int processId_;
  std::uint32_t counter_ = 0;
  std::vector<std::string> made_;
};

// "/Clipboard.Read" ("formatsOnly", a boolean, required), "/Clipboard.Write"
// and "/Clipboard.Clear".
void AddClipboardServices(ServiceTable& services, Clipboard& clipboard);

}  // namespace gui
