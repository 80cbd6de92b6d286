#include "test_pdfs.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zelk::testing {

void writeTestPdf(const std::filesystem::path& file, const std::vector<TestPage>& pages,
                  const TestPdfOptions& options) {
  // Objects: 1 catalog, 2 page tree, then a page and its content per page,
  // then the extra objects, then the encryption dictionary.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R " + options.catalogEntries + ">>");
  std::ostringstream kids;
  for (size_t i = 0; i < pages.size(); ++i) kids << (3 + 2 * i) << " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids.str() + options.extraKids + "] /Count " +
                    options.claimedCount.value_or(std::to_string(pages.size())) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const TestPage& page = pages[i];
    std::ostringstream dict;
    dict << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << page.width << " " << page.height << "] /Rotate "
         << page.rotate << " /Contents " << (4 + 2 * i) << " 0 R";
    if (!page.resources.empty()) dict << " /Resources " << page.resources;
    if (!page.annots.empty()) {
      dict << " /Annots [";
      for (const std::string& annot : page.annots) dict << annot << " ";
      dict << "]";
    }
    dict << " >>";
    objects.push_back(dict.str());
    objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                      "\nendstream");
  }
  objects.insert(objects.end(), options.extraObjects.begin(), options.extraObjects.end());
  if (options.unknownSecurityHandler) {
    objects.push_back("<< /Filter /NoSuchHandler /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  }
  std::ostringstream pdf;
  pdf << "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(static_cast<size_t>(pdf.tellp()));
    pdf << (i + 1) << " 0 obj\n" << objects[i] << "\nendobj\n";
  }
  const size_t xref = static_cast<size_t>(pdf.tellp());
  const size_t listed = std::min(options.listedObjects.value_or(objects.size()), objects.size());
  pdf << "xref\n0 " << listed + 1 << "\n0000000000 65535 f \n";
  for (size_t i = 0; i < listed; ++i) {
    const bool misplaced = options.listedObjects && i + 1 == listed;
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i] + (misplaced ? 3 : 0));
    pdf << line;
  }
  pdf << "trailer\n<< /Size " << listed + 1 << " /Root 1 0 R";
  if (!options.trailerEntries.empty()) pdf << " " << options.trailerEntries;
  if (options.unknownSecurityHandler) pdf << " /Encrypt " << objects.size() << " 0 R /ID [<0123> <0123>]";
  pdf << " >>\nstartxref\n" << xref << "\n%%EOF\n";
  std::ofstream(file, std::ios::binary) << pdf.str();
}

int pageObjects(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  int pages = -1;
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    pages = 0;
    for (int i = 1; i < pdf_xref_len(ctx, doc); ++i) {
      pdf_obj* object = pdf_load_object(ctx, doc, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Page))) ++pages;
      pdf_drop_obj(ctx, object);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) { pages = -1; }
  fz_drop_context(ctx);
  return pages;
}

std::vector<double> pageWidths(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  std::vector<double> widths;
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      const fz_rect box = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
      widths.push_back(box.x1 - box.x0);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) { widths.clear(); }
  fz_drop_context(ctx);
  return widths;
}

std::vector<StoredImage> storedImages(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  std::vector<StoredImage> images;
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    for (int i = 1; i < pdf_xref_len(ctx, doc); ++i) {
      pdf_obj* object = pdf_load_object(ctx, doc, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        pdf_obj* filter = pdf_dict_get(ctx, object, PDF_NAME(Filter));
        if (pdf_is_array(ctx, filter)) filter = pdf_array_get(ctx, filter, 0);
        images.push_back({pdf_dict_get_int(ctx, object, PDF_NAME(Width)), pdf_dict_get_int(ctx, object, PDF_NAME(Height)),
                          pdf_is_name(ctx, filter) ? pdf_to_name(ctx, filter) : "",
                          pdf_dict_get_bool(ctx, object, PDF_NAME(ImageMask)) != 0});
      }
      pdf_drop_obj(ctx, object);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) { images.clear(); }
  fz_drop_context(ctx);
  return images;
}

}  // namespace zelk::testing
