/*
 * Checks how bytes from the host become messages and how messages become text for the log. Small
 * helpers build plain or framed bytes and hand them to the decoder, where unreadable input has to
 * end in the one shared empty message and leave a report. Further tests cover encoding, the
 * reserved keys, and the masking of passwords and typed text. Each LogCapture lives for one case
 * or one test, so the counts taken from it belong to that scope alone.
 */
#include "base/src/native_message.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/src/message_text.h"
#include "tests/support/log_capture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::LogCapture;

MessageBytes bytesOf(std::string_view text) { return MessageBytes(text.begin(), text.end()); }

// Builds the framed form: the marks 0xFA 0xFB, two bytes the decoder ignores, the length of the
// JSON as four bytes with the highest first, then the JSON and any tail. A text of 24 bytes gives
// 00 00 00 18 in hex. The length is passed separately so that a case can state one that doesn't
// fit the data.
MessageBytes framed(std::string_view jsonText, std::uint32_t length, std::string_view tail = "",
                    std::uint8_t unread = 0) {
  MessageBytes data{0xFA, 0xFB, unread, unread, std::uint8_t(length >> 24), std::uint8_t(length >> 16),
                    std::uint8_t(length >> 8), std::uint8_t(length)};
  data.insert(data.end(), jsonText.begin(), jsonText.end());
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

NativeMessagePtr decode(const MessageBytes& data) { return NativeMessageCodec::decodeMessage(std::span(data)); }

// A null in `expected` stands for failure and is checked by pointer against the shared empty
// message. "{}" is different: it decodes to a message of its own without keys, so its expected
// value is an empty object and not null.
TEST(NativeMessageCodec, DecodesPlainAndFramedForms) {
  struct Case {
    const char* what;
    MessageBytes data;
    json expected;  // null: the shared empty message
    int reports;
  };
  const std::string text = R"({"_name":"/Frame","x":1})";
  const Case cases[] = {
      {"plain", bytesOf(text), json::parse(text), 0},
      {"framed, no tail", framed(text, text.size()), json::parse(text), 0},
      {"framed with tail", framed(text, text.size(), "\x01\x02binary"), json::parse(text), 0},
      {"framed, any unread bytes", framed(text, text.size(), "", 0x7F), json::parse(text), 0},
      {"framed, length beyond data", framed(text, text.size() + 1), json(), 1},
      {"framed, not an object", framed("[1]", 3), json(), 1},
      // Too short for a frame: plain text, and 0xFA is not UTF-8.
      {"exactly 8 bytes are plain text", framed("", 0), json(), 1},
      // Unreadable text is no answer, unlike "{}".
      {"zero bytes are plain text", MessageBytes{}, json(), 1},
      {"top-level array", bytesOf("[1, 2]"), json(), 1},
      {"not JSON", bytesOf("{\"_name\":"), json(), 1},
      {"a page", bytesOf("<html>"), json(), 1},
      {"no keys", bytesOf("{}"), json::object(), 0},
      {"nested too deeply", bytesOf("{\"a\":" + std::string(20000, '[') + std::string(20000, ']') + "}"), json(), 1},
      {"malformed UTF-8", bytesOf("{\"a\":\"\xC3\x28\"}"), json(), 1},
      {"framed, malformed UTF-8", framed("{\"a\":\"\xED\xA0\x80\"}", 10), json(), 1},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the reports of earlier cases out of the count.
    LogCapture log;
    NativeMessagePtr message = decode(c.data);
    if (c.expected.is_null()) {
      EXPECT_EQ(message, NativeMessage::empty()) << c.what;
    } else {
      EXPECT_NE(message, NativeMessage::empty()) << c.what;
      EXPECT_EQ(message->map(), c.expected) << c.what;
    }
    EXPECT_EQ(static_cast<int>(log.reports().size()), c.reports) << c.what;
  }
}

// No bytes at all are not an error and leave no report, whereas a buffer of zero length counts as
// unreadable text and is reported once.
TEST(NativeMessageCodec, AbsentBytesGiveTheEmptyMessageSilently) {
  LogCapture log;
  EXPECT_EQ(NativeMessageCodec::decodeMessage(std::nullopt), NativeMessage::empty());
  EXPECT_TRUE(log.reports().empty());
}

// The output is bare JSON without the frame's header or any blanks. The library keeps object keys
// sorted, so "_name" comes before "name" whatever the order they were given in.
TEST(NativeMessageCodec, EncodesCompactJson) {
  NativeMessage message(json{{"_name", "/Config.Load"}, {"name", "prefs"}});
  MessageBytes bytes = NativeMessageCodec::encodeMessage(message);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), R"({"_name":"/Config.Load","name":"prefs"})");
}

// The constructor accepts only objects. An absent "_success" and a null one both count as success,
// and a value that is not a boolean throws instead of being converted. Reading a missing key gives
// null, so only contains() tells it from a key that holds null.
TEST(NativeMessage, ReadsReservedKeys) {
  NativeMessage noKeys(json::object());
  EXPECT_TRUE(noKeys.success());  // a direct reply without keys is the host's "done"
  EXPECT_THROW(noKeys.name(), TypeError);
  EXPECT_TRUE(noKeys["missing"].is_null());
  EXPECT_FALSE(noKeys.contains("missing"));

  EXPECT_TRUE(NativeMessage(json{{"_success", nullptr}}).success());
  EXPECT_TRUE(NativeMessage(json{{"_success", nullptr}}).contains("_success"));
  EXPECT_FALSE(NativeMessage(json{{"_success", false}}).success());
  EXPECT_THROW(NativeMessage(json{{"_success", "yes"}}).success(), TypeError);
  EXPECT_EQ(NativeMessage(json{{"_name", "/Close"}}).name(), "/Close");
  EXPECT_THROW(NativeMessage(json::array()), TypeError);

  // No answer is never a success.
  EXPECT_FALSE(NativeMessage::empty()->success());
  EXPECT_TRUE(NativeMessage::empty()->isEmpty());
}

// The message can be built with the bad byte; the error comes only when content() turns it into
// text, and it leaves one log line.
TEST(NativeMessage, ContentThrowsForTextThatIsNotUtf8) {
  LogCapture log;
  NativeMessage message(json{{"_name", "/X"}, {"text", "\xff"}});
  EXPECT_THROW(message.content(), json::exception);
  EXPECT_EQ(log.lines().size(), 1u);
}

// Masking works on a copy and goes down through lists and nested objects. In a
// "/Connection.Create" message, "params" is itself JSON inside a string, so its passwords are
// masked there too and the result is still a string that parses.
TEST(MessageText, MasksPasswordsAtAnyDepthAndInConnectionParameters) {
  json message = json::parse(R"({
    "_name": "/Connection.Create",
    "password": "top",
    "list": [{"newPassword": "deep"}, {"inner": {"password": "deeper"}}],
    "params": "{\"url\":\"file:///a.pdf\",\"password\":\"secret\"}"
  })");
  std::string text = maskedJsonText(message);
  for (const char* secret : {"top", "deep", "deeper", "secret"}) {
    // The quote in front ties the search to the beginning of a string. It also finds values inside
    // "params", where the quote is escaped but still stands right before the text.
    EXPECT_EQ(text.find(std::string("\"") + secret), std::string::npos) << secret << " in " << text;
  }
  json masked = maskPasswords(message);
  EXPECT_EQ(masked["list"][1]["inner"]["password"], "********");
  EXPECT_EQ(json::parse(masked["params"].get<std::string>())["url"], "file:///a.pdf");
  EXPECT_EQ(message["password"], "top");  // the original stays as it was

  // Parameters that don't parse as JSON can't be masked key by key, yet the password in them must
  // still not reach the text.
  json unreadableParams{{"_name", "/Connection.Create"}, {"params", "password=secret"}};
  EXPECT_EQ(maskedJsonText(unreadableParams).find("secret"), std::string::npos);
  // Under another message name the same kind of string is left as it is.
  json otherName{{"_name", "/Other"}, {"params", "{\"password\":\"kept\"}"}};
  EXPECT_NE(maskedJsonText(otherName).find("kept"), std::string::npos);
}

// A form field may hold a password: the keys and characters typed into it
// and the text pasted into it or copied or cut out of it stay out of log
// lines and trace files; pointer input and other texts stay readable.
TEST(MessageText, MasksWhatIsTypedIntoFormFields) {
  struct Case {
    json message;
    // The keys whose values must be replaced; every other key of the message has to come out
    // unchanged.
    std::vector<std::string> masked;
  };
  const Case cases[] = {
      {{{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 9}, {"keyCode", 0}, {"character", "q"}},
       {"character", "keyCode"}},
      {{{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 7}, {"keyCode", 81}}, {"keyCode"}},
      {{{"_name", "/Input"}, {"inputClass", 1}, {"inputType", 0}, {"positionX", 81}}, {}},
      {{{"_name", "/Form.Paste"}, {"text", "q"}}, {"text"}},
      {{{"_name", "RE:/Form.Copy"}, {"_to", 7}, {"text", "q"}}, {"text"}},
      {{{"_name", "RE:/Form.Cut"}, {"_to", 8}, {"text", "q"}}, {"text"}},
      {{{"_name", "/Find.Start"}, {"text", "q"}}, {}},
  };
  for (const Case& c : cases) {
    const json masked = maskPasswords(c.message);
    // Goes through all keys and not just the masked ones, so masking too much fails as well. A
    // masked number turns into the string of asterisks, as with keyCode 81.
    for (const auto& [key, value] : c.message.items()) {
      const bool hidden = std::find(c.masked.begin(), c.masked.end(), key) != c.masked.end();
      EXPECT_EQ(masked[key], hidden ? json("********") : value) << key << " of " << c.message.dump();
    }
    // plainText writes "key: value" without quotes, so ": q" would be the typed text showing
    // through. Cases that mask nothing are left out, since "/Find.Start" rightly keeps its "q".
    if (!c.masked.empty()) EXPECT_EQ(plainText(c.message).find(": q"), std::string::npos);
  }
}

// Strings appear without quotes and keys in sorted order, which puts "nested" before "value". The
// nested password shows that this form masks too.
TEST(MessageText, PlainTextFormListsKeysAndValues) {
  json message = json::parse(R"({"_name": "/Config.Update", "key": "zoom", "value": [1, 2.5, null, true],
                                 "nested": {"password": "x"}})");
  EXPECT_EQ(plainText(message),
            "{_name: /Config.Update, key: zoom, nested: {password: ********}, value: [1, 2.5, null, true]}");
}

}  // namespace
}  // namespace folivra
