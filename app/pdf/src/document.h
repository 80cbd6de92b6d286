#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/src/native_message.h"
#include "pdf/src/document_initial_params.h"
#include "pdf/src/held_edits.h"
#include "pdf/src/page.h"
#include "pdf/src/reorganize.h"
#include "pdf/src/uri.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

class Editor;

// The decoded form of "documentDimensions".
struct DocumentDimensions {
  double width = 0;
  double height = 0;
  std::vector<PageDimensions> pageDimensions;

  // Items that are not objects with an integer "id" are skipped; numbers
  // that are missing or of another type read as 0.
  static DocumentDimensions decode(const NativeMessage& message);
};

// The engine's answer to a password change; tests as its success. A
// refusal carries the engine's failure text for the user.
struct SetPasswordResult {
  bool success = false;
  std::string error;
  explicit operator bool() const { return success; }
};

// The model of one open PDF inside its editor: the pages with their
// rectangles, the current URI, the changed and locked state, the hooks that
// run before a save, and the document-level engine requests. Requests go
// over the editor's channel and never throw; they report failure by their
// result. Loop thread only.
class Document {
 public:
  // False stops the save: nothing is written and the save fails.
  using SaveHook = std::function<ui::Future<bool>()>;
  using PageList = std::vector<std::shared_ptr<PDFPage>>;

  // Sends nothing. `onLoaded` runs once, after the first page list.
  Document(DocumentInitialParams initialParams, Editor& editor, std::function<void()> onLoaded);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Editor& editor() const { return editor_; }
  const DocumentInitialParams& initialParams() const { return initialParams_; }

  ui::ValueNotifier<URI>& uriNotifier() { return uri_; }
  const URI& uri() const { return uri_.value(); }
  std::int64_t documentId() const { return documentId_; }
  ui::ValueNotifier<bool>& dirtyNotifier() { return dirty_; }
  bool dirty() const { return dirty_.value(); }
  void setDirty(bool dirty) { dirty_.setValue(dirty); }
  ui::ValueNotifier<bool>& lockedNotifier() { return locked_; }
  bool locked() const { return locked_.value(); }
  // Becomes true once the engine found that another program wrote into the
  // file the document reads from: pages it reads from then on may show
  // that program's bytes, and the document can no longer be saved.
  ui::ValueNotifier<bool>& fileChangedNotifier() { return fileChanged_; }

  double width() const { return width_; }
  double height() const { return height_; }
  const PageList& pages() const { return pages_; }
  const PageList& shallowDirtyPages() const { return shallowDirtyPages_; }
  // Raised after every page-list rebuild; 0 until the first.
  ui::ValueNotifier<int>& pagesVersion() { return pagesVersion_; }
  // Raised when a rebuild changed which pages there are or their order
  // (not on a mere layout change): page indexes kept from before name
  // other pages now. 0 until the first page list.
  ui::ValueNotifier<int>& pageOrderVersion() { return pageOrderVersion_; }
  // Raised whenever an annotation store of any page changed.
  ui::ValueNotifier<int>& annotationsVersion() { return annotationsVersion_; }
  // Raised after every save that wrote the document's file: the file's
  // thumbnails shown so far are of the contents it had before.
  ui::ValueNotifier<int>& savesVersion() { return savesVersion_; }

  // Run in order, each awaited, before every save and before the pages are
  // reorganised (what they hand the engine names pages by their current
  // indexes); the first that fails ends the save or the reorganising.
  void addSaveHook(SaveHook hook) { saveHooks_.push_back(std::move(hook)); }

  // The base name of the current URL, with and without its extension.
  std::string fileName() const;
  std::string fileNameWithoutExtentsion() const;
  std::string toString() const { return uri().toString(); }

  // "documentDimensions" and the "/Document." events.
  void handleMessage(const NativeMessagePtr& message);

  // Saves to `url`, or over the current file when none is given (only when
  // changed). A document without a file, or with a locked one once the user
  // agrees, is saved through Save As instead, awaited. True when the engine
  // saved.
  ui::Future<bool> save(std::optional<std::string> url = std::nullopt);
  // The alert that the document could not be saved, when the window has a
  // screen to show it on; also for a save that could not even start.
  // `fileRewritten`: another program wrote into the opened file, and the
  // document can no longer be written anywhere.
  ui::Future<void> reportSaveFailure(bool fileRewritten = false);
  // The alert that another program changed the file, so that the changes
  // made here cannot be saved; when the window has a screen to show it on.
  ui::Future<void> reportFileChanged();
  // Stores the password ("" removes protection) for the next save; the
  // engine marks the document changed. No answer is a failure.
  ui::Future<SetPasswordResult> setPassword(std::string password);
  // Asks the engine to write the pending content edits of every listed
  // page into its content stream; failed pages stay listed.
  ui::Future<void> saveShallowDirtyPages();
  // Asks the engine once; later calls answer from what is known.
  ui::Future<std::vector<std::shared_ptr<PDFPage>>> getPagesWithAnnotations();
  // The new page list; the engine sends it before answering. The save
  // hooks run first; nothing is sent when one fails.
  ui::Future<bool> reorganizePages(ReorganizePayload payload);
  // Writes the pages the payload arranges, taken from the document as it is
  // now (unsaved changes included), to the file `output`; the document does
  // not change. True when the engine wrote it.
  ui::Future<bool> extractPages(ReorganizePayload payload, std::string output, std::string newPassword = {});
  // The eight information entries; every key present, "" when unknown or failed.
  ui::Future<std::map<std::string, std::string>> getMetaEntries();
  // Changed entries only; completes once the engine has taken them (and so
  // has reported the document changed).
  ui::Future<void> setMetaEntries(const std::map<std::string, std::string>& entries);
  // A dialog that writes entries only as it closes lends its sending here
  // while it is open: a tab asked to close while it is still open sends
  // them first, so that they count as changes the user is asked about.
  HeldEdits& heldMetaEntries() { return heldMetaEntries_; }

  // An annotation store of `page` changed, or the contents of one of its
  // annotations.
  void onAnnotationsChanged(PDFPage& page);
  void onOutlineDirty() { setDirty(true); }
  // The password the user typed, for the file the document was opened from.
  void updateInitialURI(const URI& uri);

  static const std::vector<std::string>& metaKeys();

 private:
  // Edits the engine has not been handed yet (an outline edit goes to it
  // with the next save): its "clean" does not cover them.
  bool holdsUnwrittenEdits() const;
  void onDimensionsChanged(const DocumentDimensions& dimensions);
  ui::Future<void> updateLockedStatus();
  // Records and shows a save that did not happen.
  ui::Future<void> failSave(bool fileRewritten = false);
  // False when a hook failed or the document went meanwhile.
  ui::Future<bool> runSaveHooks();

  Editor& editor_;
  DocumentInitialParams initialParams_;
  std::function<void()> onLoaded_;
  ui::ValueNotifier<URI> uri_;
  std::int64_t documentId_ = 0;
  ui::ValueNotifier<bool> dirty_{false};
  ui::ValueNotifier<bool> locked_{false};
  ui::ValueNotifier<bool> fileChanged_{false};
  std::vector<SaveHook> saveHooks_;
  HeldEdits heldMetaEntries_;
  double width_ = 0;
  double height_ = 0;
  PageList pages_;
  PageList shallowDirtyPages_;
  ui::ValueNotifier<int> pagesVersion_{0};
  ui::ValueNotifier<int> pageOrderVersion_{0};
  ui::ValueNotifier<int> annotationsVersion_{0};
  ui::ValueNotifier<int> savesVersion_{0};
  bool annotationPagesQueried_ = false;
  // Expires with the document: coroutines check it after resuming.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
