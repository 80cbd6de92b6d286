/*
 * Gathers a document's annotations page by page and turns them into one summary in HTML, Markdown
 * or plain text. The export runs as a coroutine: it collects entries from the page stores, has the
 * worker read the icons when the format is HTML, and hands the entries to a writer picked by
 * format. A writer only builds up text in memory; the target path is touched once, at the end, by
 * the worker. The exporter or the document can go away during a wait, so weak lifetime tokens are
 * held to notice it. Exceptions thrown on the way end in one handler, which logs them and lets the
 * export complete with false.
 */
#include "pdf/src/annotation/annotation_io.h"

#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/src/background_worker.h"
#include "base/src/datetime.h"
#include "base/src/file_util.h"
#include "base/src/stack_trace.h"
#include "base/src/svg_icon.h"
#include "base/src/text_encoding.h"
#include "base/src/text_util.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"

namespace folivra {

namespace {

using Placeholders = std::map<std::string, std::string, std::less<>>;

// Every "{NAME}" of the template that names a placeholder becomes its value.
// Values are not searched again: a value holding "{PAGE}" keeps it.
std::string fillTemplate(std::string_view text, const Placeholders& values) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    // Without a further brace pair nothing can be replaced: the loop ends and the rest is copied
    // as it stands after it.
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    result.append(text, at, open - at);
    // The name has to match exactly, spaces included, so the template's own CSS blocks such as "{
    // display: block; ... }" are not taken for placeholders. The transparent std::less<> lets the
    // map be searched with a string_view.
    const auto value = values.find(text.substr(open + 1, close - open - 1));
    if (value != values.end()) {
      result += value->second;
      at = close + 1;
    } else {
      // Only the brace is copied and the search resumes right behind it, not behind the closing
      // brace, since a placeholder may start in between. With PAGE as 3, "a{b{PAGE}" first tries
      // the name "b{PAGE", fails, then finds "PAGE" and gives "a{b3".
      result += '{';
      at = open + 1;
    }
  }
  result.append(text.substr(at));
  return result;
}

// Leaves the table, the body and the document open for the entries; kPageFooter closes them.
// {FILE_NAME} occurs twice and both are filled. {ICON_STYLES} has to stay inside the style
// element, as its value is raw CSS.
constexpr std::string_view kPageTemplate = R"(<!DOCTYPE html>
<html>
  <head>
    <meta http-equiv="Content-Type" content="text/html; charset=UTF-8">
    <meta charset="UTF-8">
    <meta name="viewport" content="width=device-width">
    <title>{FILE_NAME}</title>
    <style>
      html, body { width: 680px; height: 100%; margin: 0 auto; font-size: 16px; }
      table.main-table { padding: 0 0 64px 0; }
      .entry { display: block; clear: both; width: 100%; min-height: 24px; margin: 26px 0 0; padding: 0; font-weight: 300; font-family: "HelveticaNeue-Light", "Helvetica Neue Light", "Helvetica Neue", Helvetica, Arial, "Lucida Grande", sans-serif; }
      .text { font-size: 17px; }
      .icon { margin: 0 20px 0px 0; width: 18px; height: 18px; opacity: 0.65; }
      .main { }
      .meta { margin: 12px 0; color: grey; font-size: 15px; }
      .page { float: left; min-width: 100px; }
      .dateAndAuthor { float: right; }
      .author { padding-left: 12px; }
      span.highlight { background-color: rgb(252, 245, 164); }
      span.underline { text-decoration-line: underline; text-decoration-color: rgb(222, 24, 31); }
      span.strikeout { text-decoration-line: line-through; text-decoration-color: rgb(222, 24, 31); }
      {ICON_STYLES}</style>
  </head>
  <body>
    <h1>{FILE_NAME}</h1>
    <table class="main-table">)";

// One table row per annotation. A placeholder added here needs a value in HTMLWriter::writeEntry
// too, or its name would show up in braces on the page.
constexpr std::string_view kEntryTemplate =
    R"(      <tr class="entry"><td><div class="icon {ICON_CLASS}"></div></td><td><div class="main"><div class="text">{TEXT}</div><div class="meta"><div class="page">Page {PAGE}</div><div class="dateAndAuthor"><span class="date">{DATE}</span><span class="author">{AUTHOR}</span></div></div></div></td></tr>)";

constexpr std::string_view kPageFooter = R"(    </table>
  </body>
</html>)";

// Changes the letters A to Z and no other byte, so the result does not depend on the locale and
// multi-byte UTF-8 characters stay whole.
std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// One annotation with what the writers show of it.
struct Entry {
  // Shared ownership keeps the annotation object in memory across the waits between collecting and
  // writing.
  std::shared_ptr<Annotation> annotation;
  int pageNumber = 0;
};

// Null for an annotation that is not a text markup; callers test for that before they ask for
// snippets.
const AnnotationTextMarkup* markupOf(const Entry& entry) {
  return dynamic_cast<const AnnotationTextMarkup*>(entry.annotation.get());
}

// The text for the plain and Markdown summaries. The annotation's own contents win; a markup with
// none falls back to the page text around and under it, joined as pre, curr, post. The snippets
// must have been loaded before, which exportTo awaits ahead of each markup's entry. Without either
// the result is empty.
std::string contentsOf(const Entry& entry) {
  std::string contents = entry.annotation->contents().value_or("");
  if (const AnnotationTextMarkup* markup = markupOf(entry); markup && contents.empty() && markup->contextSnippets()) {
    const auto& snippets = *markup->contextSnippets();
    contents = snippets.pre + snippets.curr + snippets.post;
  }
  return contents;
}

std::string dateOf(const Entry& entry) {
  const std::optional<LocalDateTime> date = entry.annotation->dateTime();
  return date ? toShortString(*date) : std::string();
}

// Used for the icon rule, the icon's class and the class of the marked text alike: these have to
// agree, or the styles would not apply.
std::string cssClassOf(const ElementType& kind) { return lowerAscii(kind.type); }

// Builds the summary in a buffer. The calls come in a fixed order: the header once, the entries,
// then the footer, after which exportTo moves the buffer out. The footer does nothing by default,
// as only HTML has something to close.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual void writeHeader(const std::string& fileName) = 0;
  virtual void writeEntry(const Entry& entry) = 0;
  virtual void writeFooter() {}
  std::string& buffer() { return buffer_; }

 protected:
  void writeLine(std::string_view line) {
    buffer_ += line;
    buffer_ += '\n';
  }
  void writeBlankLine() { buffer_ += '\n'; }

 private:
  std::string buffer_;
};

class TextWriter : public Writer {
 public:
  void writeHeader(const std::string& fileName) override {
    writeLine("Annotation Summary of " + fileName);
    writeBlankLine();
  }
  void writeEntry(const Entry& entry) override {
    writeLine(entry.annotation->type()->label + " [page " + std::to_string(entry.pageNumber) + "]: " + contentsOf(entry));
    writeBlankLine();
  }
};

class MarkdownWriter : public Writer {
 public:
  void writeHeader(const std::string& fileName) override {
    writeLine("# Annotation Summary of " + fileName);
    writeBlankLine();
  }
  void writeEntry(const Entry& entry) override {
    writeLine("*" + entry.annotation->type()->label + " [page " + std::to_string(entry.pageNumber) +
              "]:* " + contentsOf(entry));
    writeBlankLine();
  }
};

class HTMLWriter : public Writer {
 public:
  // The icon rules, one per kind, already made.
  explicit HTMLWriter(std::string iconStyles) : iconStyles_(std::move(iconStyles)) {}

  void writeHeader(const std::string& fileName) override {
    // The file name is escaped because it is text from outside the template; the icon rules are
    // CSS made by iconRule and go in unchanged.
    writeLine(fillTemplate(kPageTemplate, {{"FILE_NAME", escapeHTML(fileName)}, {"ICON_STYLES", iconStyles_}}));
    writeBlankLine();
  }
  void writeEntry(const Entry& entry) override {
    const ElementType& kind = *entry.annotation->type();
    writeLine(fillTemplate(kEntryTemplate, {{"ICON_CLASS", "icon-" + cssClassOf(kind)},
                                            {"TEXT", text(entry)},
                                            {"PAGE", std::to_string(entry.pageNumber)},
                                            {"DATE", escapeHTML(dateOf(entry))},
                                            {"AUTHOR", escapeHTML(entry.annotation->author())}}));
    writeBlankLine();
  }
  void writeFooter() override { writeLine(kPageFooter); }

 private:
  // Chooses differently from contentsOf: a markup with snippets shows them even when it has
  // contents, with the marked part in a span of its own class so that rules like span.highlight
  // can reach it. Otherwise the contents are shown, and the kind's label when there are none.
  // Every part is escaped singly, since the tags around it must stay tags.
  static std::string text(const Entry& entry) {
    if (const AnnotationTextMarkup* markup = markupOf(entry); markup && markup->contextSnippets()) {
      const auto& snippets = *markup->contextSnippets();
      return "<span class=\"pre\">" + escapeHTML(snippets.pre) + "</span><span class=\"curr " +
             cssClassOf(*entry.annotation->type()) + "\">" + escapeHTML(snippets.curr) +
             "</span><span class=\"post\">" + escapeHTML(snippets.post) + "</span>";
    }
    if (std::optional<std::string> contents = entry.annotation->contents()) return escapeHTML(*contents);
    return escapeHTML(entry.annotation->type()->label);
  }

  std::string iconStyles_;
};

// Embeds the icon in the rule as a base64 data URL, so the exported page needs no icon files
// beside it.
std::string iconRule(const std::string& cssClass, const std::string& svg) {
  return "\t.icon-" + cssClass + " {\n          background: url(\"data:image/svg+xml;base64," + base64Encode(svg) +
         "\") no-repeat center/100%;\n        }\n      ";
}

// Runs on the worker: reads the icon files, in order.
std::string loadIconStyles(const std::vector<std::pair<std::string, std::string>>& kinds) {
  std::string rules;
  for (const auto& [cssClass, file] : kinds) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream svg;
    svg << in.rdbuf();
    // A file that did not open fails the stream, while an empty one shows only in the text read.
    // Either one stops the whole export instead of leaving a kind without its icon.
    if (!in || svg.str().empty()) throw std::runtime_error("the icon could not be read: " + redactPath(file));
    rules += iconRule(cssClass, svg.str());
  }
  return rules;
}

}  // namespace

AnnotationIO::AnnotationIO(Document& document)
    : document_(document), worker_(std::make_shared<BackgroundWorker>()) {}

AnnotationIO::~AnnotationIO() = default;

ui::Future<bool> AnnotationIO::exportTo(std::string format, std::string path) {
  // The first token expires with this exporter, the second with the document's editor. The local
  // worker pointer keeps the worker in place even if the exporter is destroyed during a wait.
  std::weak_ptr<int> alive = lifetime_;
  std::weak_ptr<int> documentAlive = document_.editor().lifetime();
  std::shared_ptr<BackgroundWorker> worker = worker_;
  bool written = false;
  try {
    if (format != "html" && format != "text" && format != "markdown")
      throw std::invalid_argument("unknown export format: " + format);

    // Collect: the engine's pages with annotations, each page's store in order.
    std::vector<Entry> entries;
    const std::vector<std::shared_ptr<PDFPage>> pages = co_await document_.getPagesWithAnnotations();
    for (const std::shared_ptr<PDFPage>& page : pages) {
      // Tested anew for each page, because the wait for the previous page's elements gave the
      // document a chance to close.
      if (alive.expired() || documentAlive.expired()) throw std::runtime_error("the document closed during the export");
      const std::vector<BucketBase::ElementPtr> elements = co_await page->annotations().elements();
      for (const BucketBase::ElementPtr& element : elements)
        if (auto annotation = std::dynamic_pointer_cast<Annotation>(element))
          entries.push_back({annotation, page->index() + 1});
    }
    if (alive.expired() || documentAlive.expired()) throw std::runtime_error("the document closed during the export");

    std::unique_ptr<Writer> writer;
    if (format == "html") {
      std::vector<std::pair<std::string, std::string>> kinds;
      for (const Entry& entry : entries) {
        const ElementType& kind = *entry.annotation->type();
        const std::string cssClass = cssClassOf(kind);
        bool known = false;
        // One rule per class is enough, so a class already listed is not added again; with three
        // highlights and a note, two icon files are read.
        for (const auto& seen : kinds) known = known || seen.first == cssClass;
        if (!known) kinds.emplace_back(cssClass, SVGIcon::filePath(kind.icon));
      }
      // Made before the wait: a temporary in the awaited call would be destroyed twice.
      std::function<std::string()> load = [kinds] { return loadIconStyles(kinds); };
      std::string iconStyles = co_await worker->run(std::move(load));
      if (alive.expired() || documentAlive.expired()) throw std::runtime_error("the document closed during the export");
      writer = std::make_unique<HTMLWriter>(std::move(iconStyles));
    } else if (format == "markdown") {
      writer = std::make_unique<MarkdownWriter>();
    } else {
      writer = std::make_unique<TextWriter>();
    }

    // HTML shows the name without its extension as title and heading; the other formats print the
    // full file name.
    writer->writeHeader(format == "html" ? document_.fileNameWithoutExtentsion() : document_.fileName());
    for (const Entry& entry : entries) {
      const ElementTypePtr& kind = entry.annotation->type();
      // Links and popups get no entry, and listeners are not told of them either.
      if (kind == AnnotationTypes::link() || kind == AnnotationTypes::popup()) continue;
      if (auto* markup = dynamic_cast<AnnotationTextMarkup*>(entry.annotation.get())) {
        // The writers read the snippets without waiting, so they have to be loaded before
        // writeEntry is called.
        co_await markup->ensureContextSnippetsLoaded();
        if (alive.expired()) co_return false;
      }
      writer->writeEntry(entry);
      // A listener may drop the exporter, and this object with it.
      notifyListeners();
      if (alive.expired()) co_return false;
    }
    writer->writeFooter();

    // The closure owns the path and the finished text and refers to neither the exporter nor the
    // document, since it runs on the worker thread.
    std::function<bool()> write = [path, text = std::move(writer->buffer())] {
      writeFileAtomically(path, text);
      return true;
    };
    // Stays false when the write throws, as the assignment is then never reached.
    written = co_await worker->run(std::move(write));
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
  }
  // Has to come before the last notification, which would otherwise run on a destroyed exporter.
  // Failures pass through here too, so listeners also hear of an export that went wrong.
  if (alive.expired()) co_return false;
  notifyListeners();
  co_return written;
}

}  // namespace folivra
