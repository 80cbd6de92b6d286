#include "document_info.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>

#include "annotation_records.h"
#include "document_writer.h"
#include "mupdf_context.h"
#include "pdf_file.h"

namespace zelk {
namespace {

constexpr const char* kEditableKeys[] = {"Title", "Author", "Subject", "Keywords"};

bool isDateKey(const std::string& key) { return key == "CreationDate" || key == "ModDate"; }

pdf_obj* infoDictionary(fz_context* ctx, pdf_document* doc) {
  pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
  return pdf_is_dict(ctx, info) ? info : nullptr;
}

}  // namespace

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

bool writeInfoEntries(PdfFile& file, const std::vector<std::pair<std::string, std::string>>& entries) {
  fz_context* ctx = threadContext();
  pdf_document* doc = file.document();
  bool changed = false;
  fz_try(ctx) {
    pdf_obj* info = infoDictionary(ctx, doc);
    for (const auto& [key, text] : entries) {
      pdf_obj* current = info ? pdf_dict_gets(ctx, info, key.c_str()) : nullptr;
      if (text.empty()) {
        if (!current) continue;
        pdf_dict_dels(ctx, info, key.c_str());
      } else {
        if (pdf_is_string(ctx, current) && text == pdf_to_text_string(ctx, current)) continue;
        if (!info) {
          info = pdf_add_new_dict(ctx, doc, 4);
          pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), info);
        }
        pdf_dict_puts_drop(ctx, info, key.c_str(), pdf_new_text_string(ctx, text.c_str()));
      }
      changed = true;
    }
  }
  fz_catch(ctx) {}
  return changed;
}

std::vector<int> pagesWithAnnotations(PdfFile& file) {
  fz_context* ctx = threadContext();
  std::vector<int> pages;
  // The pages the tree holds, not the count it claims: a loop over a
  // claimed count would hold the connection.
  const int count = file.pageCount();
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
