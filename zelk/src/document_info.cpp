/*
 * Reads and writes the document's information dictionary and its XMP metadata packet, and finds
 * the pages that hold annotations. A write goes to the dictionary first and then to the packet, so
 * that both tell the same; a packet that cannot be read or rewritten does not undo the change to
 * the dictionary. Whether a key may be edited is for the caller to ask beforehand, since writing
 * takes the keys it is given.
 */
#include "document_info.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "annotation_records.h"
#include "document_writer.h"
#include "mupdf_context.h"
#include "pdf_file.h"
#include "xmp_packet.h"

namespace zelk {
namespace {

constexpr const char* kEditableKeys[] = {"Title", "Author", "Subject", "Keywords"};

bool isDateKey(const std::string& key) { return key == "CreationDate" || key == "ModDate"; }

// Packets with thumbnails in them run to hundreds of kilobytes; one past
// this is left as it is.
constexpr size_t kPacketLimit = size_t{16} << 20;

// An entry that is no dictionary counts as missing, so a malformed one is replaced when text is
// next written.
pdf_obj* infoDictionary(fz_context* ctx, pdf_document* doc) {
  pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
  return pdf_is_dict(ctx, info) ? info : nullptr;
}

pdf_obj* metadataStream(fz_context* ctx, pdf_document* doc) {
  pdf_obj* metadata = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Metadata");
  return pdf_is_stream(ctx, metadata) ? metadata : nullptr;
}

// Rewrites the XMP packet through `rewrite` (none leaves it); true when its
// text changed. Never throws: the entries are written without it.
bool rewriteMetadataPacket(fz_context* ctx, pdf_document* doc,
                           const std::function<std::optional<std::string>(std::string_view)>& rewrite) {
  const std::optional<std::string> packet = metadataPacket(ctx, doc);
  if (!packet) return false;
  const std::optional<std::string> rewritten = rewrite(*packet);
  // Equal text leaves the stream untouched and lets writeInfoEntries report that nothing changed.
  if (!rewritten || *rewritten == *packet) return false;
  bool replaced = false;
  fz_buffer* bytes = nullptr;
  fz_var(bytes);
  fz_try(ctx) {
    pdf_obj* stream = metadataStream(ctx, doc);
    bytes = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(rewritten->data()),
                                           rewritten->size());
    // Unfiltered, as archival files must have it and any reader can read
    // it; MuPDF leaves a stream so typed unfiltered when it compresses the
    // others.
    pdf_update_stream(ctx, doc, stream, bytes, 0);
    pdf_dict_put(ctx, stream, PDF_NAME(Type), PDF_NAME(Metadata));
    pdf_dict_put(ctx, stream, PDF_NAME(Subtype), PDF_NAME(XML));
    replaced = true;
  }
  fz_always(ctx) { fz_drop_buffer(ctx, bytes); }
  fz_catch(ctx) { replaced = false; }
  return replaced;
}

}  // namespace

// Each key asked for gets an entry. A missing value, one that is no string and a read error all
// give empty text, and so does a date not in PDF's form.
Json readInfoEntries(PdfFile& file, const std::vector<std::string>& keys) {
  fz_context* ctx = threadContext();
  Json entries = Json::object();
  for (const std::string& key : keys) {
    std::string text;
    fz_try(ctx) {
      pdf_obj* info = infoDictionary(ctx, file.document());
      pdf_obj* value = info ? pdf_dict_gets(ctx, info, key.c_str()) : nullptr;
      if (pdf_is_string(ctx, value)) text = pdf_to_text_string(ctx, value);
    }
    fz_catch(ctx) { text.clear(); }
    if (isDateKey(key) && !isPdfDate(text)) text.clear();
    entries[key] = text;
  }
  return entries;
}

bool isEditableInfoKey(const std::string& key) {
  return std::find(std::begin(kEditableKeys), std::end(kEditableKeys), key) != std::end(kEditableKeys);
}

// Empty text removes an entry and other text sets it. Text equal to the present value is passed
// over, so that the result tells of real changes.
bool writeInfoEntries(PdfFile& file, const std::vector<std::pair<std::string, std::string>>& entries) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  bool changed = false;
  bool written = false;
  fz_try(ctx) {
    pdf_obj* info = infoDictionary(ctx, doc);
    for (const auto& [key, text] : entries) {
      pdf_obj* current = info ? pdf_dict_gets(ctx, info, key.c_str()) : nullptr;
      if (text.empty()) {
        if (!current) continue;
        pdf_dict_dels(ctx, info, key.c_str());
      } else {
        if (pdf_is_string(ctx, current) && text == pdf_to_text_string(ctx, current)) continue;
        // Made at the first text that needs it, so removals alone create no dictionary. The
        // trailer takes over the reference, and `info` stays usable because the trailer holds it.
        if (!info) {
          info = pdf_add_new_dict(ctx, doc, 4);
          pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), info);
        }
        pdf_dict_puts_drop(ctx, info, key.c_str(), pdf_new_text_string(ctx, text.c_str()));
      }
      changed = true;
    }
    written = true;
  }
  fz_catch(ctx) { written = false; }
  // Also where the entries were as given already: the packet may not have
  // been (a writer that knew only the entries).
  if (written && rewriteMetadataPacket(ctx, doc, [&](std::string_view packet) {
        return xmpWithInfoEntries(packet, entries);
      })) {
    changed = true;
  }
  return changed;
}

// Catches no MuPDF errors from the dictionary work, unlike writeInfoEntries, so it has to be
// called inside an fz_try.
void writeModDate(fz_context* ctx, pdf_document* doc, const std::string& date) {
  pdf_obj* trailer = pdf_trailer(ctx, doc);
  pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
  if (!pdf_is_dict(ctx, info)) {
    info = pdf_add_new_dict(ctx, doc, 4);
    pdf_dict_put_drop(ctx, trailer, PDF_NAME(Info), info);
  }
  pdf_dict_put_text_string(ctx, info, PDF_NAME(ModDate), date.c_str());
  rewriteMetadataPacket(ctx, doc, [&](std::string_view packet) { return xmpWithModifyDate(packet, date); });
}

// Gives the decoded packet whole or not at all: a missing stream, a read error and a size past
// kPacketLimit give no value. A packet cut short would otherwise be rewritten and stored in place
// of the full one.
std::optional<std::string> metadataPacket(fz_context* ctx, pdf_document* doc) {
  std::string packet;
  bool whole = false;
  fz_stream* in = nullptr;
  fz_var(in);
  fz_try(ctx) {
    if (pdf_obj* stream = metadataStream(ctx, doc)) {
      in = pdf_open_stream(ctx, stream);
      unsigned char chunk[1 << 13];
      size_t n = 0;
      // The size is checked before each read, so at most one chunk of 8192 bytes goes past the
      // limit.
      while (packet.size() <= kPacketLimit && (n = fz_read(ctx, in, chunk, sizeof chunk)) > 0) {
        packet.append(reinterpret_cast<const char*>(chunk), n);
      }
      whole = packet.size() <= kPacketLimit;
    }
  }
  fz_always(ctx) { fz_drop_stream(ctx, in); }
  fz_catch(ctx) { whole = false; }
  if (!whole) return std::nullopt;
  return packet;
}

std::vector<int> pagesWithAnnotations(PdfFile& file) {
  fz_context* ctx = threadContext();
  std::vector<int> pages;
  // The pages the tree holds, not the count it claims: a loop over a
  // claimed count would hold the connection.
  const int count = file.pageCount();
  // Held across the loop and released once after it. The try inside the loop keeps a MuPDF error
  // on one page from jumping past the release; that page counts as having no annotations.
  file.holdPageMap();
  for (int i = 0; i < count; ++i) {
    bool found = false;
    fz_try(ctx) {
      pdf_obj* annots = pdf_dict_get(ctx, file.pageObject(i), PDF_NAME(Annots));
      for (int k = 0; k < pdf_array_len(ctx, annots) && !found; ++k) {
        pdf_obj* subtype = pdf_dict_get(ctx, pdf_array_get(ctx, annots, k), PDF_NAME(Subtype));
        found = pdf_is_name(ctx, subtype) && isAnnotationKind(pdf_to_name(ctx, subtype));
      }
    }
    fz_catch(ctx) { found = false; }
    if (found) pages.push_back(i);
  }
  file.releasePageMap();
  return pages;
}

}  // namespace zelk
