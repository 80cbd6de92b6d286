#include "page_links.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "record_limits.h"

namespace zelk {
namespace {

// Named destinations may point at each other; a chain this long is a loop.
constexpr int kMaxDestinationHops = 8;

// What MuPDF's error handling may jump over holds nothing to free: targets
// are read into plain values first, and become LinkTargets afterwards.
struct RawTarget {
  LinkTarget::Kind kind = LinkTarget::Kind::none;
  const char* text = nullptr;  // the URI or the action's name, owned by the document
  int page = -1;
  double x = 0;
  double y = 0;
  double zoom = 0;  // 0: none named
  bool fit = false;
};

std::optional<double> finiteNumber(fz_context* ctx, pdf_obj* object) {
  if (!pdf_is_number(ctx, object)) return std::nullopt;
  const double value = pdf_to_real(ctx, object);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// A destination in any form explicitDestination() reads.
RawTarget readDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
  RawTarget target;
  dest = explicitDestination(ctx, doc, dest);
  if (!dest) return target;
  pdf_obj* pageRef = pdf_array_get(ctx, dest, 0);
  // Some producers write the page index instead of a reference.
  const int page = pdf_is_int(ctx, pageRef) ? pdf_to_int(ctx, pageRef) : pdf_lookup_page_number(ctx, doc, pageRef);
  if (page < 0 || page >= pdf_count_pages(ctx, doc)) return target;
  pdf_obj* pageObject = pdf_lookup_page_obj(ctx, doc, page);
  fz_rect box;
  fz_matrix ctm;
  pdf_page_obj_transform(ctx, pageObject, &box, &ctm);
  const fz_rect bounds = fz_transform_rect(box, ctm);

  std::optional<double> left, top, zoom;
  pdf_obj* kind = pdf_array_get(ctx, dest, 1);
  const char* kindName = pdf_to_name(ctx, kind);
  target.fit = kindName && std::string_view(kindName).starts_with("Fit");
  auto number = [&](int i) { return finiteNumber(ctx, pdf_array_get(ctx, dest, i)); };
  if (pdf_name_eq(ctx, kind, PDF_NAME(XYZ))) {
    left = number(2);
    top = number(3);
    zoom = number(4);
  } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitH)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBH))) {
    top = number(2);
  } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitV)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBV))) {
    left = number(2);
  } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitR))) {
    left = number(2);
    top = number(5);
  }
  const fz_point corner = fz_transform_point(
      fz_make_point(static_cast<float>(left.value_or(box.x0)), static_cast<float>(top.value_or(box.y1))), ctm);
  target.kind = LinkTarget::Kind::destination;
  target.page = page;
  // A coordinate the destination leaves open is the paper's edge. On a
  // page turned by a quarter the file's top becomes the shown x.
  const bool knowsX = (ctm.a == 0 || left) && (ctm.c == 0 || top);
  const bool knowsY = (ctm.b == 0 || left) && (ctm.d == 0 || top);
  target.x = knowsX ? (corner.x - bounds.x0) * kUnitsPerPoint + kInsetLeft : kInsetLeft;
  target.y = knowsY ? (corner.y - bounds.y0) * kUnitsPerPoint + kInsetTop : kInsetTop;
  if (!std::isfinite(target.x)) target.x = kInsetLeft;
  if (!std::isfinite(target.y)) target.y = kInsetTop;
  if (zoom && *zoom > 0) target.zoom = *zoom;
  return target;
}

RawTarget readAction(fz_context* ctx, pdf_document* doc, pdf_obj* action) {
  RawTarget target;
  pdf_obj* type = pdf_dict_get(ctx, action, PDF_NAME(S));
  if (pdf_name_eq(ctx, type, PDF_NAME(URI))) {
    // A URI is ASCII by definition; its bytes are taken as they stand. One
    // too long for the opener to take leads nowhere.
    pdf_obj* uriObject = pdf_dict_get(ctx, action, PDF_NAME(URI));
    const char* uri = pdf_to_str_buf(ctx, uriObject);
    if (uri && *uri && pdf_to_str_len(ctx, uriObject) <= kMaxAddressBytes) {
      target.kind = LinkTarget::Kind::uri;
      target.text = uri;
    }
  } else if (pdf_name_eq(ctx, type, PDF_NAME(GoTo))) {
    target = readDestination(ctx, doc, pdf_dict_get(ctx, action, PDF_NAME(D)));
  } else if (pdf_name_eq(ctx, type, PDF_NAME(Named))) {
    if (const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, action, PDF_NAME(N))); name && *name) {
      target.kind = LinkTarget::Kind::named;
      target.text = name;
    }
  }
  return target;
}

// Caller catches MuPDF's errors.
RawTarget readRaw(fz_context* ctx, pdf_document* doc, pdf_obj* holder) {
  if (pdf_obj* action = pdf_dict_get(ctx, holder, PDF_NAME(A))) return readAction(ctx, doc, action);
  return readDestination(ctx, doc, pdf_dict_get(ctx, holder, PDF_NAME(Dest)));
}

LinkTarget fromRaw(const RawTarget& raw) {
  LinkTarget target;
  target.kind = raw.kind;
  if (raw.kind == LinkTarget::Kind::uri) target.uri = raw.text;
  if (raw.kind == LinkTarget::Kind::named) target.name = raw.text;
  target.page = raw.page;
  target.point = {raw.x, raw.y};
  if (raw.zoom > 0) target.zoom = raw.zoom;
  target.fit = raw.fit;
  return target;
}

}  // namespace

pdf_obj* explicitDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
  for (int hop = 0; hop < kMaxDestinationHops && dest && !pdf_is_array(ctx, dest); ++hop) {
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) {
      dest = pdf_lookup_dest(ctx, doc, dest);
    } else if (pdf_is_dict(ctx, dest)) {
      dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    } else {
      dest = nullptr;
    }
  }
  return pdf_is_array(ctx, dest) ? dest : nullptr;
}

LinkTarget readTarget(fz_context* ctx, pdf_document* doc, pdf_obj* holder) {
  RawTarget raw;
  fz_try(ctx) { raw = readRaw(ctx, doc, holder); }
  fz_catch(ctx) { raw = RawTarget{}; }
  return fromRaw(raw);
}

std::vector<PageLink> readPageLinks(fz_context* ctx, pdf_document* doc, pdf_page* page) {
  std::vector<PageLink> links;
  fz_rect mediabox;
  fz_matrix ctm;
  pdf_obj* annots = nullptr;
  int count = 0;
  fz_try(ctx) {
    pdf_page_transform(ctx, page, &mediabox, &ctm);
    annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    count = pdf_array_len(ctx, annots);
  }
  fz_catch(ctx) { return links; }
  // Many links may share one long address: past the budget, links that
  // carry a text are left out rather than copying it again.
  ReplyTextBudget texts;
  for (int i = 0; i < count; ++i) {
    bool isLink = false;
    fz_rect area{};
    RawTarget raw;
    fz_try(ctx) {
      pdf_obj* annot = pdf_array_get(ctx, annots, i);
      isLink = pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link));
      if (isLink) {
        const fz_rect given = pdf_to_rect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect)));
        const fz_rect normal{std::min(given.x0, given.x1), std::min(given.y0, given.y1),
                             std::max(given.x0, given.x1), std::max(given.y0, given.y1)};
        area = fz_transform_rect(normal, ctm);
        raw = readRaw(ctx, doc, annot);
      }
    }
    fz_catch(ctx) { isLink = false; }
    if (!isLink || !std::isfinite(area.x0) || !std::isfinite(area.y0) || !std::isfinite(area.x1) ||
        !std::isfinite(area.y1)) {
      continue;
    }
    if (raw.text && !texts.take(std::strlen(raw.text))) continue;
    links.push_back({{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0}, fromRaw(raw)});
  }
  return links;
}

std::string asciiUri(std::string_view typed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Blanks and line breaks around a pasted address are not part of it: kept,
  // they would be encoded into an address that no longer opens.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!typed.empty() && blank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && blank(typed.back())) typed.remove_suffix(1);
  std::string uri;
  uri.reserve(typed.size());
  for (const char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

}  // namespace zelk
