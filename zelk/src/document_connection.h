#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "annotation_records.h"
#include "connection.h"
#include "element_store.h"
#include "form_session.h"
#include "input_event.h"
#include "layout.h"
#include "outline.h"
#include "page_facts.h"
#include "page_hit.h"
#include "paragraph_fonts.h"
#include "paragraph_model.h"
#include "pdf_file.h"
#include "render_request.h"
#include "style_table.h"
#include "text_selection.h"
#include "theme.h"
#include "view_state.h"
#include "widget_appearances.h"

namespace zelk {

class ContentStore;
struct ContentElement;
class PageContent;
struct PageSpace;
struct PageOverlay;
struct ParagraphState;
class RenderLoop;
class SearchCopy;
class SearchCopyOpening;

// A document connection (type 0): opens one document, asks for its
// password, lays its pages out and renders what the application's view
// shows into frames.
class DocumentConnection : public Connection, private FormSessionHost {
 public:
  DocumentConnection(ZELKCallbacks* callbacks, Json params);
  ~DocumentConnection() override;

  void start() override;

  // ---- Entry points for the engine's other parts (forms, editing) ----
  // All on the message thread, while the document is loaded.

  // Sets the document's dirty flag; each change is announced to the
  // application with "/Document.OnDirtyChanged".
  void setDirty(bool dirty);
  // The content of the page at `pageIndex` changed (a form value, an
  // annotation): its recorded drawing, its tiles and its text are dropped,
  // and a frame shows the new content.
  void invalidatePage(int pageIndex);
  // A focused text field's caret, or none; painted over the page.
  void setCaret(std::optional<PageRect> caret);
  // A focused text field's selected text, painted as the text selection is.
  void setFieldHighlights(std::vector<PageRect> highlights);
  // Registers a step that writes pending edits into the document; every
  // save runs the steps, in order, before it writes.
  void addCommitStep(std::function<void()> step) { commitSteps_.push_back(std::move(step)); }
  // ---- For other connections (paste), on any thread ----
  struct ElementSource {
    std::shared_ptr<PdfFile> file;  // used under its own lock
    int pageIndex = 0;
    int object = 0;
    // A content image: its pixels (an fz_image), size, and how it stands
    // in its box (ElementStore::Element::shape and cropped).
    std::shared_ptr<void> picture;
    double width = 0, height = 0;
    std::array<double, 6> shape = kUprightPictureShape;
    bool cropped = false;
    bool deleted = false;  // an annotation cut from its page
  };
  int64_t documentId() const { return documentId_; }
  // The element `id` of `domain` on the page `pageId`, live or, for an
  // annotation, cut (deleted, the reference on the clipboard); none when
  // the document is not loaded or holds no such element.
  std::optional<ElementSource> elementSource(int64_t pageId, int64_t id, const std::string& domain) const;

 protected:
  void handle(const Message& message) override;
  void stopWork() override;
  void releaseResources() override;

 private:
  enum class LoadState { loading, awaitingPassword, loaded, failed };

  void load(const std::string& password);
  void passwordAnswered(const Message& message);
  // Runs one step of loading; a step that breaks fails the load.
  void loadStep(const std::function<void()>& step);
  void startReadingPages();
  void readPages();
  void buildAppearances();
  void finishLoading();
  void failLoading(const OpenError& error);
  void sendDimensions();
  void relayOut();
  // Called at every change: from then on the document's unsaved work must
  // not depend on a file another program may rewrite in place
  // (PdfFile::readFromPrivateCopy).
  void readPrivately();

  void viewportChanged(const Json& viewport);
  void viewChanged(const Message& message);
  void brightnessChanged(const Json& body);
  void lifeCycleChanged(const Message& message);
  void cursorChanged(const Message& message);

  // Requests that need the document wait for it while it loads; after a
  // failed load they fail.
  void keepUntilLoaded(const Message& message);
  void handleKept();
  void refuseUnloaded(const Message& message);

  // Input, selection, links and cursor (document_input.cpp).
  void input(const InputEvent& event);
  void pointerInput(const InputEvent& event);
  // The page under a view position, through the latest delivered frame;
  // with `nearest`, a position between or beside pages counts for the
  // nearest page (a drag that leaves the text).
  PageHit hitTest(const InputEvent& event, bool nearest);
  std::shared_ptr<const PageFacts> pageFacts(int pageIndex);
  TextSelection::Pages pageSource();
  void followLink(const LinkTarget& target, int fromPage);
  void updateOwnCursor(const InputEvent& event, const PageHit& hit);
  void sendCursor();
  void selectAll();
  void selectionDetails(const Message& message);
  void selectionIsEmpty(const Message& message);
  void clearSelection(const Message& message);
  // The selection's highlights on the pages a frame shows, document space.
  std::vector<Rect> selectionHighlights(const std::vector<VisiblePage>& pages);

  // Find (document_find.cpp).
  struct FindHit {
    int pageIndex = 0;
    std::vector<Rect> areas;  // page space, one per line
    Point from, to;           // its ends as the text selection takes them
  };
  void findStart(const Message& message);
  void findStop();
  void findStep(uint64_t generation, const std::string& text, size_t contextLength, int pageIndex);
  // Calls `use` with the page's text: from the search copy while the
  // document has no changes, else as kept for input or read for the search;
  // not at all when the page cannot be read.
  void withSearchedPage(int pageIndex, const std::function<void(const PageFacts&)>& use);
  // Takes the search copy once it has opened, or drops it when the
  // document changed meanwhile; never waits for it.
  void settleSearchCopy();
  void findSelect(const Message& message);
  // Asks the application's view to scroll when the hit is not all in view.
  void bringIntoView(const FindHit& hit);
  // The selected hit's areas, document space.
  std::vector<Rect> findHighlight() const;

  // The "ANNOTATION" element store (document_annotations.cpp).
  void annotationMessage(const Message& message);
  // The page index of the body's "pageId"; none when no page has it.
  std::optional<int> pageIndexOf(const Json& body);
  // Reads the page's annotations into the store: its live elements, bottom first.
  std::vector<ElementStore::Element*> annotationRecords(int pageIndex);
  void annotationLoad(const Message& message, int pageIndex);
  // Answers "/Load" with every record, or the one "id" names.
  void replyRecords(const Message& message, const std::vector<ElementStore::Element*>& elements,
                    const char* notFound);
  void annotationInsert(const Message& message, int pageIndex);
  void annotationUpdate(const Message& message, ElementStore::Element& element);
  void annotationDelete(const Message& message, ElementStore::Element& element);
  void annotationUndelete(const Message& message, ElementStore::Element& element);
  void annotationChanged(ElementStore::Element& element);
  void contextSnippets(const Message& message, ElementStore::Element& element);
  // The text a markup's "@selection" (true, or start and end points) covers
  // on the page; `nothingSelected` when true finds no selected text there.
  std::optional<MarkedText> markedText(const Json& selection, int pageIndex, bool& nothingSelected);
  static Point pointOf(const Json& point);
  // Link rectangles of the pages a frame shows, document space, while the
  // overlay is on.
  std::vector<Rect> linkOverlayAreas(const std::vector<VisiblePage>& pages);

  // The "CONTENT" element store (document_content.cpp).
  void contentMessage(const Message& message);
  // The page's content model and space; null when the page cannot be
  // read. Caller holds the file's lock.
  PageContent* pageContent(int pageIndex, PageSpace& space);
  // Reorganising copied these pages (their objects) with their content.
  // Caller holds the file's lock.
  void contentPagesCopied(const std::vector<int>& pageObjects);
  // Reads the page's content into the store: its live elements, in content order.
  std::vector<ElementStore::Element*> contentRecords(int pageIndex);
  void contentLoad(const Message& message, int pageIndex);
  void contentInsert(const Message& message, int pageIndex);
  // Places an image (an fz_image) in `placed` (page space) on top of the
  // page's content, standing in it by `shape` and cut to it when `cropped`
  // (as ElementStore::Element has them); its element, or null with the
  // failure replied.
  ElementStore::Element* placeImage(const Message& message, int pageIndex, std::shared_ptr<void> picture,
                                    Rect placed, const std::array<double, 6>& shape = kUprightPictureShape,
                                    bool cropped = false);
  void contentUpdate(const Message& message, ElementStore::Element& element);
  void contentSetDeleted(const Message& message, ElementStore::Element& element, bool deleted);
  // "/Export" and "/HasAlphaChannel".
  void contentImage(const Message& message, ElementStore::Element& element);
  void shallowSave(const Message& message, int pageIndex);
  // A change went through: the record read back, the document dirty, the
  // page shallow-dirty and drawn anew.
  void contentChanged(ElementStore::Element& element);
  // Lets other documents paste a copy of an image element.
  void publishPicture(ElementStore::Element& element, const ContentElement& part, const PageSpace& space);

  // Paragraph editing of text blocks (document_paragraphs.cpp).
  static bool isParagraphMessage(const std::string& name);
  void paragraphMessage(const Message& message, ElementStore::Element& element);
  // The block's paragraph, loaded from the page's characters when first
  // asked for. Caller holds the file's lock, as for the rest of these.
  ParagraphState& paragraphOf(ContentElement& part, const PageSpace& space);
  ParagraphLayout layOut(const ParagraphState& state);
  // The vertical metrics of the document's styles, each read once per call.
  std::function<LineMetrics(int style)> lineMetrics();
  // Lets a block that stood on one line widen with the text typed into it
  // (`before` is the block before the edit).
  void widenWithText(ParagraphState& state, const ContentElement& part,
                     const std::vector<ContentElement>& elements, const PageSpace& space,
                     const ParagraphText& before);
  // Sets the advances of [from, to) in the characters' fonts.
  // Sets the advances of [from, to), and those of every right-to-left
  // run as shaped unless `shaped` is false.
  void measure(ParagraphText& text, size_t from, size_t to, bool shaped = true);
  // "/Update" of a text block: moves and re-flows it at a new "rect",
  // restyles it with "color" or "textMetrics".
  void paragraphUpdate(const Message& message, ElementStore::Element& element, const Json& props);
  // Applies one edit command; an error text when it is malformed.
  std::optional<std::string> applyEdit(const Json& command, ParagraphText& text);
  // A reply's "data": the block's rect and paragraph state, with `delta`
  // (its lines and word boundaries added) unless it is null.
  Json paragraphData(ContentElement& part, const PageSpace& space, Json delta, bool loading);
  // The block's glyphs as laid out, appended to the overlay's runs.
  void addParagraphRuns(const ParagraphState& state, const ParagraphLayout& layout, PageOverlay& into);
  // Gives frames the page's edited blocks in place of their glyphs.
  void refreshOverlay(int pageIndex);
  // Whether a page (or any page) holds a block whose edits its content
  // stream lacks.
  bool hasUnwrittenParagraphs(std::optional<int> pageIndex);
  // Writes the page's edited blocks into its content stream in place of
  // their original text. False when MuPDF fails; the page then keeps what
  // it held.
  bool writeParagraphs(int pageIndex);
  // Adds a text block laid out from "props"; its key, or none with the
  // failure replied.
  std::optional<int> insertParagraph(const Message& message, int pageIndex, const Json& props);

  // "/Style.Ensure" and "/Style.Load" (document_styles.cpp).
  void styleMessage(const Message& message);

  // Document operations (document_operations.cpp).
  void save(const Message& message);
  void setPassword(const Message& message);
  void getMetaEntries(const Message& message);
  void setMetaEntries(const Message& message);
  void pagesWithAnnotationsRequest(const Message& message);
  void reorganizePages(const Message& message);
  void extractPages(const Message& message);
  // Writes the edits still held outside the document into it, as a save
  // does first; false when an edited text block cannot be written.
  bool commitPendingEdits();
  // Writes every page's edited text blocks into its content stream; false
  // when one cannot be written (the pages before it are written).
  bool writePendingParagraphs();
  // The page list changed: `keptFrom` gives, for each new page, the old
  // index of the page whose object and id it keeps, or -1 for a new page.
  void pagesReplaced(const std::vector<int>& keptFrom);

  // "/Paste" (document_paste.cpp).
  void paste(const Message& message);
  // Sets the page ids and what other connections see of the document.
  void publishPages(std::vector<int64_t> pageIds);

  // "/Thumb.Load" (document_thumbnail.cpp).
  void thumbnail(const Message& message);
  // "/Load" and "/Set" of the outline.
  void outlineMessage(const Message& message);

  // ---- Where forms come in ----
  // A pointer event goes to the forms first (over a widget, or while a
  // field has focus); true when they took it, and then text selection and
  // links do not see it.
  bool formsTakePointer(const InputEvent& event, const PageHit& hit);
  // "selectAll" selects a focused text field's text instead of the
  // document's; true when a field took it.
  bool formsSelectAll();
  // Key and character input only ever concerns a focused field.
  void formsKeyInput(const InputEvent& event);
  void render();

  // FormSessionHost
  void sendToApp(const Json& message) override { emit(message); }
  void formPageChanged(int pageIndex) override { invalidatePage(pageIndex); }
  void formMadeDirty() override { setDirty(true); }
  void formOverlayChanged() override;
  void postToMessageThread(std::function<void()> task) override { worker().post(std::move(task)); }

  Json params_;
  LoadState state_ = LoadState::loading;
  std::shared_ptr<PdfFile> file_;
  const int64_t documentId_;
  std::vector<int64_t> pageIds_;
  std::vector<Size> papers_;  // document units, after rotation
  size_t pagesToRead_ = 0;    // while loading: the most the page tree can hold
  AppearanceBuild appearanceBuild_;  // while loading: the fields' appearances built so far
  double reportedProgress_ = 0;
  Layout layout_;
  ViewState view_;
  Theme theme_;
  bool foreground_ = true;
  bool dirty_ = false;
  // The current URI: where the document was opened from or last saved
  // to, and the password it opens with. Never logged.
  std::string url_;
  std::string password_;
  // Set by "/Document.SetPassword" since loading: every later save applies
  // it. The password the file has takes a change back while no save has
  // applied one: the file keeps its own encryption.
  std::optional<std::string> newPassword_;
  bool passwordApplied_ = false;
  // The dirty flag from before a password change that no save has written
  // yet, raised by every edit since: giving the change back (the password
  // the file has) returns the flag to it, so that a document the user had
  // not changed is not taken for changed.
  std::optional<bool> dirtyBeforePasswordChange_;
  // Once written in full, the document no longer matches the bytes it was
  // opened from, so later saves cannot append to them.
  bool rewritten_ = false;
  // The deleted annotations, by object. An appending save would keep them,
  // comments and all: in the bytes the document was opened from, or as
  // objects of their own that nothing refers to.
  std::set<int> deletedAnnotations_;
  std::vector<std::function<void()>> commitSteps_;
  int64_t nextPageId_ = 1;  // never reused within the document
  // Guards, against other connections' threads, the page ids and the
  // published file; the message thread writes them only under it.
  mutable std::mutex identityMutex_;
  std::shared_ptr<PdfFile> publishedFile_;
  std::optional<PageRect> caret_;
  std::vector<PageRect> fieldHighlights_;
  std::optional<PageRect> fieldFocusFrame_;
  std::optional<ChoiceListView> choiceList_;  // a combo box's, dropped down; page space
  std::optional<PageRect> announcedListArea_;  // where the application was told it lies
  // Made once the document has loaded; lives as long as the connection,
  // since caret ticks queued on the message thread refer to it.
  std::unique_ptr<FormSession> forms_;
  std::string sentCursor_;
  std::string appCursor_ = "Pointer";  // the application's last cursor name
  std::string ownCursor_ = "arrow";    // the engine's choice for the latest position

  ElementStore elements_;
  // After file_: the models hold objects of the document.
  std::unique_ptr<ContentStore> content_;
  // What the outline's entries were read from, by their "_key".
  LoadedOutline loadedOutline_;
  StyleTable styles_;
  ParagraphFonts paragraphFonts_;
  // The link overlay's colour; 0 while off. Free texts are drawn into the
  // pages only while it is on: otherwise the application draws them.
  uint32_t linkOverlay_ = 0;

  std::deque<Message> kept_;  // waiting for the document to load
  PageFactsCache pageFacts_;
  TextSelection selection_;
  bool selecting_ = false;  // a drag is extending the selection
  // A down on a link: followed when the up comes on the same link nearby.
  struct PressedLink {
    int pageIndex = -1;
    int linkIndex = -1;
    double x = 0, y = 0;  // view px
  };
  std::optional<PressedLink> pressedLink_;

  struct FindState {
    uint64_t generation = 0;  // of the current search; a stop or a new start moves it on
    std::vector<FindHit> hits;
    std::optional<size_t> selected;
  };
  FindState find_;
  // Searches read a copy while the document has no changes: opened when
  // the first search starts (for a document read from a file, of at most
  // 10,000 pages), taken by the first step after it opened, kept for
  // later searches, dropped at a change or at the close.
  std::unique_ptr<SearchCopyOpening> searchCopyOpening_;
  std::unique_ptr<SearchCopy> searchCopy_;
  bool searchCopyFailed_ = false;
  bool changedSinceOpen_ = false;

  std::mutex renderMutex_;  // stopWork may come from the shutdown thread
  bool renderStopped_ = false;
  std::unique_ptr<RenderLoop> renderLoop_;
};

}  // namespace zelk
