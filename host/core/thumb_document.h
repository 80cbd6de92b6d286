#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/os/pdf_rasterizer.h"

namespace gui {

// The PDF file that a window's thumbnail requests draw from, kept open
// between requests. It belongs to the thumbnail worker once made.
class ThumbDocument {
 public:
  ThumbDocument(std::string url, std::string password) : url_(std::move(url)), password_(std::move(password)) {}

  const std::string& url() const { return url_; }
  bool opens(const std::string& password) const { return password == password_; }

  // The opened document; opened anew when it is not open yet, the last try
  // failed, or the file was rewritten since (another modification time or
  // size). Nothing when the file does not open.
  RasterDocument* Open(PdfRasterizer& rasterizer);
  // Closes the document; the next Open opens it anew.
  void Close() { document_.reset(); }

 private:
  struct Stamp {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };

  std::string url_;
  std::string password_;
  std::unique_ptr<RasterDocument> document_;
  Stamp stamp_;
};

}  // namespace gui
