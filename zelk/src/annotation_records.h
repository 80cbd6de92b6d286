#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout.h"
#include "page_hit.h"
#include "wire.h"

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

class PdfFile;

// The annotation kinds the application edits, by their PDF subtype name.
// Signatures are ink annotations marked with a private entry.
bool isAnnotationKind(const std::string& type);
// Highlight, underline and strike-out: the kinds laid over marked text.
bool isMarkup(std::string_view type);

// The text a markup covers: one rectangle per line fragment, MuPDF page
// coordinates, and where the marking started (for a markup over nothing).
struct MarkedText {
  std::vector<Rect> areas;
  Point start;
};

// One annotation as the application reads it: its PDF object number and
// its record (without "id").
struct AnnotationRecord {
  int object = 0;
  Json props;
};

// Why a change was refused; code 0 is success.
struct AnnotationOutcome {
  int code = 0;
  std::string error;
  bool ok() const { return code == 0; }
};

// All calls: the caller holds the file's lock; `pageIndex` is valid.

// The records of the page's annotations of the supported kinds, bottom
// first. Annotations that are direct objects in /Annots are made indirect
// first, so that every one has an object number to be known by.
std::vector<AnnotationRecord> readAnnotations(PdfFile& file, int pageIndex);
// The record of the annotation `object` on the page, if it is there.
std::optional<Json> readAnnotation(PdfFile& file, int pageIndex, int object);

// Checks the properties of a new (`inserting`) or changed annotation of
// `type` without touching the file: types, ranges, link targets within
// `pageCount` pages, readable image files.
AnnotationOutcome checkAnnotationProps(const std::string& type, const Json& props, int pageCount, bool inserting);

// Makes a new annotation of `type` from checked `props`; `marked` is the
// text a markup covers. Gives its object number, or 0 with `outcome` set.
int insertAnnotation(PdfFile& file, int pageIndex, const std::string& type, const Json& props,
                     const std::optional<MarkedText>& marked, AnnotationOutcome& outcome);
// Applies checked `props` to the annotation `object`.
AnnotationOutcome updateAnnotation(PdfFile& file, int pageIndex, int object, const Json& props,
                                   const std::optional<MarkedText>& marked);
// Where items of a page's /Annots stood: object number and index, by index.
using AnnotsPlaces = std::vector<std::pair<int, int>>;
// Takes the annotation out of the page's /Annots (its object stays, for
// restoreAnnotation) with its popup and its replies (annotations "in reply
// to" it, theirs in turn): `replies` gets the reply objects taken out, and
// `places` where everything taken out stood. restoreAnnotation puts them
// back there from `places`, and gives the replies put back. The caller
// keeps the places: written into the annotation, they would reach the
// saved file with it, and a pasted copy of it.
bool removeAnnotation(PdfFile& file, int pageIndex, int object, std::vector<int>* replies = nullptr,
                      AnnotsPlaces* places = nullptr);
bool restoreAnnotation(PdfFile& file, int pageIndex, int object, std::vector<int>* replies,
                       const AnnotsPlaces& places);

// Copies the annotation `object` of the source page onto the target page,
// moved so that its rectangle's top-left corner is `topLeft` (target page
// space), with its appearance and without its links to the source (page,
// popup, reply). The caller holds the locks of both files (one file when
// they are the same). `detached`: the source was taken off its page (a
// cut), its dictionary kept for an undelete. Gives the copy's object
// number, 0 when the source annotation is not there.
int copyAnnotation(PdfFile& source, int sourcePage, int object, PdfFile& target, int targetPage,
                   Point topLeft, bool detached = false);
// Gives a copy of an annotation within the same document appearance
// streams of its own: MuPDF rewrites a stream in place when either
// annotation changes, which would change the other's look too.
void copyAppearanceStreams(fz_context* ctx, pdf_document* doc, pdf_obj* annot);

}  // namespace zelk
