// The desktop clipboard's text read from another program on a private X
// server, never waiting on the caller's thread.

#include "ui/services/x_clipboard_reader.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "x_server.h"

namespace ui {
namespace {

// Only a hang ends a wait here.
constexpr int kHangLimitMs = 60000;

// Another program on the desktop that holds the clipboard and answers each
// request when told to: as a whole, in pieces, or only as Latin-1.
class ClipboardHolder {
 public:
  explicit ClipboardHolder(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard_ = atom("CLIPBOARD");
    xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
  }
  ~ClipboardHolder() { xcb_disconnect(connection_); }

  // Answers the next request for `target` ("UTF8_STRING", "STRING") with
  // `bytes`, in pieces of `pieceSize` when not zero, and refuses others.
  // False when no request came.
  bool answer(const std::string& target, const std::string& bytes, size_t pieceSize) {
    const xcb_atom_t offered = atom(target.c_str());
    for (;;) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
          next([](const xcb_generic_event_t& e) { return (e.response_type & 0x7F) == XCB_SELECTION_REQUEST; }),
          &std::free);
      if (!event) return false;
      const auto request = reinterpret_cast<const xcb_selection_request_event_t&>(*event);
      if (request.target != offered) {
        notify(request, XCB_ATOM_NONE);
        continue;
      }
      if (pieceSize == 0) {
        put(request, offered, bytes);
        notify(request, request.property);
        return true;
      }
      // The requestor deletes the property to ask for each next piece.
      const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
      const uint32_t size = uint32_t(bytes.size());
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, atom("INCR"),
                          32, 1, &size);
      notify(request, request.property);
      for (size_t at = 0;; at += pieceSize) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> taken(
            next([&](const xcb_generic_event_t& e) {
              if ((e.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
              const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(e);
              return change.window == request.requestor && change.atom == request.property &&
                     change.state == XCB_PROPERTY_DELETE;
            }),
            &std::free);
        if (!taken) return false;
        put(request, offered, at < bytes.size() ? bytes.substr(at, pieceSize) : std::string());
        if (at >= bytes.size()) return true;
      }
    }
  }

  // The next request for the clipboard, left unanswered until answerWith.
  std::optional<xcb_selection_request_event_t> takeRequest() {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
        next([](const xcb_generic_event_t& e) { return (e.response_type & 0x7F) == XCB_SELECTION_REQUEST; }),
        &std::free);
    if (!event) return std::nullopt;
    return reinterpret_cast<const xcb_selection_request_event_t&>(*event);
  }

  // Answers with `bytes` of the type asked for, or of `type` when given.
  void answerWith(const xcb_selection_request_event_t& request, const std::string& bytes,
                  const char* type = nullptr) {
    put(request, type ? atom(type) : request.target, bytes);
    notify(request, request.property);
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
  }

  void put(const xcb_selection_request_event_t& request, xcb_atom_t type, const std::string& bytes) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, type, 8,
                        uint32_t(bytes.size()), bytes.data());
    xcb_flush(connection_);
  }

  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request.time;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.property = property;
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
    xcb_flush(connection_);
  }

  xcb_generic_event_t* next(const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if (wanted(*event)) return event;
        std::free(event);
      }
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      if (xcb_connection_has_error(connection_) || poll(&fd, 1, kHangLimitMs) <= 0) return nullptr;
    }
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_atom_t clipboard_;
};

class XClipboardReaderTest : public test_x::XServerTest {
 protected:
  // Starts a read; the future has its result.
  std::future<std::optional<std::string>> startRead(XClipboardReader& reader) {
    auto result = std::make_shared<std::promise<std::optional<std::string>>>();
    reader.read([result](std::optional<std::string> text) { result->set_value(std::move(text)); });
    return result->get_future();
  }

  static std::optional<std::string> resultOf(std::future<std::optional<std::string>>& read) {
    if (read.wait_for(std::chrono::milliseconds(kHangLimitMs)) != std::future_status::ready) return "(no result)";
    return read.get();
  }
};

// Each read is started before the holder answers: the reader never waits
// for the other program on the caller's thread.
TEST_F(XClipboardReaderTest, ReadsTheTextAnotherProgramHoldsWithoutWaitingForIt) {
  struct Case {
    const char* what;
    const char* target;
    std::string held;
    size_t pieceSize;
    std::string read;
  };
  const std::string large(300000, 'z');
  for (const Case& c : {Case{"UTF-8", "UTF8_STRING", "Grüße, Zoë", 0, "Grüße, Zoë"},
                        Case{"Latin-1 only", "STRING", "Gr\xfc\xdf" "e", 0, "Grüße"},
                        Case{"in pieces", "UTF8_STRING", large, 65536, large}}) {
    SCOPED_TRACE(c.what);
    ClipboardHolder holder(xServer->display());
    XClipboardReader reader(xServer->display());
    auto read = startRead(reader);
    ASSERT_TRUE(holder.answer(c.target, c.held, c.pieceSize));
    EXPECT_EQ(resultOf(read), c.read);
  }
}

// A holder that answers only after the read gave up, once another program
// took the clipboard: its late text is never taken for the new holder's.
TEST_F(XClipboardReaderTest, ALateAnswerOfAFormerHolderIsNotTheText) {
  XClipboardReader reader(xServer->display());
  ClipboardHolder former(xServer->display());
  auto unanswered = startRead(reader);
  const auto old = former.takeRequest();
  ASSERT_TRUE(old);
  EXPECT_EQ(resultOf(unanswered), std::nullopt);
  ClipboardHolder holder(xServer->display());
  auto read = startRead(reader);
  const auto current = holder.takeRequest();
  ASSERT_TRUE(current);
  former.answerWith(*old, "old text of the former holder");
  // Time for a reader that took the late answer to end its read with it;
  // a sound one waits for the holder, however long this takes.
  read.wait_for(std::chrono::milliseconds(300));
  holder.answerWith(*current, "new text");
  EXPECT_EQ(resultOf(read), "new text");
}

// A holder of a picture that hands it out whatever is asked (as some
// screenshot tools do) holds no text: its bytes are never pasted as text.
TEST_F(XClipboardReaderTest, APictureHandedOutForTextIsNoText) {
  ClipboardHolder holder(xServer->display());
  XClipboardReader reader(xServer->display());
  auto read = startRead(reader);
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (const char* asked : {"as UTF-8", "as Latin-1"}) {
    SCOPED_TRACE(asked);
    const auto request = holder.takeRequest();
    ASSERT_TRUE(request);
    holder.answerWith(*request, png, "image/png");
  }
  EXPECT_EQ(resultOf(read), std::nullopt);
}

// Holders that hand out their text under the type they hold it as,
// whatever is asked (as command-line clipboard tools do), are read by it.
TEST_F(XClipboardReaderTest, TextHandedOutUnderAnotherTextTypeIsRead) {
  struct Case {
    const char* type;
    std::string held;
    std::string read;
  };
  for (const Case& c : {Case{"TEXT", "Grüße", "Grüße"},
                        Case{"COMPOUND_TEXT",
                             "Gr\xfc\xdf"
                             "e",
                             "Grüße"},
                        Case{"text/plain;charset=utf-8", "Zoë", "Zoë"}, Case{"STRING", "Zo\xeb", "Zoë"}}) {
    SCOPED_TRACE(c.type);
    ClipboardHolder holder(xServer->display());
    XClipboardReader reader(xServer->display());
    auto read = startRead(reader);
    const auto request = holder.takeRequest();
    ASSERT_TRUE(request);
    holder.answerWith(*request, c.held, c.type);
    EXPECT_EQ(resultOf(read), c.read);
  }
}

TEST_F(XClipboardReaderTest, AnEmptyClipboardHasNoText) {
  XClipboardReader reader(xServer->display());
  auto read = startRead(reader);
  EXPECT_EQ(resultOf(read), std::nullopt);
}

}  // namespace
}  // namespace ui
