#include "ui/services/x_clipboard_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "common/utf8_check.h"

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

// A holder that has not answered by then is taken to hold nothing; a large
// text sent in pieces gets this long for each piece.
constexpr std::chrono::seconds kAnswerLimit{5};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

std::string latin1ToUtf8(const std::string& latin1) {
  std::string utf8;
  for (const unsigned char c : latin1) {
    if (c < 0x80) {
      utf8 += char(c);
    } else {
      utf8 += char(0xC0 | (c >> 6));
      utf8 += char(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

struct XClipboardReader::Worker {
  explicit Worker(std::string display) : display_(std::move(display)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_one();
    if (wake_[1] >= 0) {
      [[maybe_unused]] const ssize_t written = write(wake_[1], "x", 1);
    }
    thread_.join();
    if (connection_) xcb_disconnect(connection_);
    for (int fd : wake_) {
      if (fd >= 0) close(fd);
    }
  }

  void add(Done done) {
    {
      std::lock_guard lock(mutex_);
      reads_.push_back(std::move(done));
    }
    queued_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      Done done;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return stopping_ || !reads_.empty(); });
        if (stopping_) return;
        done = std::move(reads_.front());
        reads_.pop_front();
      }
      std::optional<std::string> text = readText();
      if (stopping()) return;
      done(std::move(text));
    }
  }

  bool stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // The connection and its window, made at the first read; a broken
  // connection is made again at the next.
  bool connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    if (connection_) xcb_disconnect(connection_);
    int screenNumber = 0;
    connection_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection_)) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return false;
    root_ = screens.data->root;
    clipboard_ = atom("CLIPBOARD");
    utf8_ = atom("UTF8_STRING");
    incremental_ = atom("INCR");
    property_ = atom("FOLIVRA_CLIPBOARD_TEXT");
    plainUtf8_ = atom("text/plain;charset=utf-8");
    anyText_ = atom("TEXT");
    compoundText_ = atom("COMPOUND_TEXT");
    return clipboard_ && utf8_ && incremental_ && property_;
  }

  xcb_atom_t atom(const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
  }

  // Each read asks through a window of its own: the late answer of a
  // holder that let an earlier read give up goes to a window that is gone,
  // and is never taken for the text of the holder asked now.
  void openRequestor() {
    window_ = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  }

  void closeRequestor() {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    window_ = 0;
  }

  std::optional<std::string> readText() {
    if (!connect()) return std::nullopt;
    openRequestor();
    std::optional<std::string> text = readTextThroughRequestor();
    closeRequestor();
    return text;
  }

  std::optional<std::string> readTextThroughRequestor() {
    // UTF-8 first; older programs offer only Latin-1.
    for (const xcb_atom_t target : {utf8_, xcb_atom_t(XCB_ATOM_STRING)}) {
      xcb_delete_property(connection_, window_, property_);
      xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
      xcb_flush(connection_);
      XcbReply<xcb_generic_event_t> answer = waitFor([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        return notify.requestor == window_ && notify.selection == clipboard_;
      });
      // No holder, or one that does not answer: nothing to paste.
      if (!answer) return std::nullopt;
      if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_ATOM_NONE) continue;
      std::optional<Property> answered = takeProperty();
      if (!answered) return std::nullopt;
      if (std::optional<std::string> text = textOf(*answered)) return text;
    }
    return std::nullopt;
  }

  struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;  // none while there is no property
    std::string bytes;
  };

  // Some holders hand out what they hold whatever is asked, under its own
  // type: a picture is no text, and text is read by the type it came as.
  std::optional<std::string> textOf(const Property& answer) const {
    if (answer.type == utf8_ || answer.type == plainUtf8_) return answer.bytes;
    if (answer.type == XCB_ATOM_STRING) return latin1ToUtf8(answer.bytes);
    // Types of text in the holder's own encoding, which is UTF-8 on
    // today's desktops; bytes that are not take their 8-bit default.
    if (answer.type == anyText_ || answer.type == compoundText_) {
      return folivra::isValidUtf8(answer.bytes) ? answer.bytes : latin1ToUtf8(answer.bytes);
    }
    return std::nullopt;
  }

  // The answer's property, deleted as it is read, which asks a holder that
  // sends in pieces for the next one. Pieces carry the type of the whole.
  std::optional<Property> takeProperty() {
    std::optional<Property> whole = getProperty();
    if (!whole || whole->type != incremental_) return whole;
    Property text;
    for (;;) {
      XcbReply<xcb_generic_event_t> piece = waitFor([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return notify.window == window_ && notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!piece) return std::nullopt;
      std::optional<Property> part = getProperty();
      if (!part) return std::nullopt;
      // The notice of a property already taken (the announcement's own).
      if (part->type == XCB_ATOM_NONE) continue;
      if (part->bytes.empty()) return text;
      text.type = part->type;
      text.bytes += part->bytes;
    }
  }

  std::optional<Property> getProperty() {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply) return std::nullopt;
    Property property{reply->type, {}};
    // Text is 8-bit; the announcement of pieces is a 32-bit size, not read.
    if (reply->format == 8) {
      property.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            size_t(xcb_get_property_value_length(reply.get())));
    }
    return property;
  }

  // The first event `wanted` takes, or null when none came in time, the
  // connection broke or the reader is ending.
  template <class Wanted>
  XcbReply<xcb_generic_event_t> waitFor(Wanted wanted) {
    const Clock::time_point deadline = Clock::now() + kAnswerLimit;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        XcbReply<xcb_generic_event_t> owned(event);
        if (wanted(*event)) return owned;
      }
      if (xcb_connection_has_error(connection_) || stopping()) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      poll(fds, wake_[0] >= 0 ? 2 : 1, int(left));
    }
  }

  const std::string display_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Done> reads_;
  bool stopping_ = false;
  int wake_[2] = {-1, -1};
  // The worker thread's alone.
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE, utf8_ = XCB_ATOM_NONE, incremental_ = XCB_ATOM_NONE,
             property_ = XCB_ATOM_NONE;
  // Other types holders give text as.
  xcb_atom_t plainUtf8_ = XCB_ATOM_NONE, anyText_ = XCB_ATOM_NONE, compoundText_ = XCB_ATOM_NONE;
};

XClipboardReader::XClipboardReader(std::string display) : worker_(std::make_unique<Worker>(std::move(display))) {}

XClipboardReader::~XClipboardReader() = default;

void XClipboardReader::read(Done done) { worker_->add(std::move(done)); }

}  // namespace ui
