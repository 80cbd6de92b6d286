/*
 * Tests the JSON functions that read, set and remove a file's extended attributes, against real
 * files in a temporary folder. The fixture's get and set wrap the calls, and content() shows that
 * the file's own bytes were left alone. The tests tell two quiet results apart: an attribute that
 * cannot be read gives an empty "value", while an empty or absent url or key gives an empty
 * object.
 */
#include "host/core/xattr_service.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/os/linux/user_extended_attributes.h"
#include "temporary_folder.h"

namespace gui {
namespace {

using nlohmann::json;

class XAttrServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary stream closes at the end of the statement, so the file exists with its content
    // before the probe.
    std::ofstream(document_) << "%PDF-1.7 body";
    // Tries the real system call first: where user attributes cannot be stored, the tests would
    // fail for a reason that lies outside the code.
    if (::setxattr(document_.c_str(), "user.probe", "", 0, 0) != 0) {
      GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    }
  }

  json get(const std::string& url, const std::string& key) {
    return GetXAttr(attributes_, {{"url", url}, {"key", key}});
  }
  // Expects the empty object each time, also where nothing can be stored, so tests of failing
  // writes can use it too.
  void set(const std::string& url, const std::string& key, const std::string& value) {
    EXPECT_EQ(SetXAttr(attributes_, {{"url", url}, {"key", key}, {"value", value}}), json::object());
  }
  std::string content() {
    std::ostringstream bytes;
    bytes << std::ifstream(document_).rdbuf();
    return bytes.str();
  }

  UserExtendedAttributes attributes_;
  TemporaryFolder folder_;
  // Built from folder_, so it must stay declared after it.
  const std::string document_ = folder_ / "Dokument ü.pdf";
};

TEST_F(XAttrServiceTest, ValuesComeBackByteForByte) {
  // Each value replaces the one before under the same key; the empty one comes last and must not
  // leave the older text behind.
  for (const std::string value : {"{\"page\":3,\"zoom\":1.5}", "Größe 日本語", ""}) {
    set(document_, "folivra.mac.viewport", value);
    EXPECT_EQ(get(document_, "folivra.mac.viewport"), json({{"value", value}})) << value;
  }
  EXPECT_EQ(content(), "%PDF-1.7 body");
}

TEST_F(XAttrServiceTest, KeysLiveInTheUserNamespace) {
  set(document_, "folivra.mac.viewport", "v");
  char value[8] = {};
  // Reads past the service, straight from the system: the key gets the prefix "user." and the
  // value is one byte long, with no closing zero.
  EXPECT_EQ(::getxattr(document_.c_str(), "user.folivra.mac.viewport", value, sizeof value), 1);
  EXPECT_EQ(value[0], 'v');
}

TEST_F(XAttrServiceTest, AbsentAttributesReadAsEmpty) {
  EXPECT_EQ(get(document_, "io.folivra.viewport"), json({{"value", ""}}));
  EXPECT_EQ(get(folder_ / "missing.pdf", "k"), json({{"value", ""}}));
  // A file system without attributes behaves as a file without them.
  EXPECT_EQ(get("/proc/self/status", "k"), json({{"value", ""}}));
  set("/proc/self/status", "k", "v");
  EXPECT_EQ(get("/proc/self/status", "k"), json({{"value", ""}}));
}

TEST_F(XAttrServiceTest, EmptyOrMissingUrlOrKeyDoesNothing) {
  EXPECT_EQ(get(document_, ""), json::object());
  EXPECT_EQ(get("", "k"), json::object());
  // A missing key is treated like an empty one: no "value" member in the reply.
  EXPECT_EQ(GetXAttr(attributes_, {{"url", document_}}), json::object());
  set(document_, "", "v");
  EXPECT_EQ(RemoveXAttr(attributes_, {{"key", "k"}}), json::object());
  // Shows that the removal without a url, and the set with an empty key, left no attribute "k" on
  // the document.
  EXPECT_EQ(get(document_, "k"), json({{"value", ""}}));
}

TEST_F(XAttrServiceTest, SettingOnAMissingFileCreatesNothing) {
  const auto missing = folder_ / "never.pdf";
  set(missing, "k", "v");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(XAttrServiceTest, RemovingKeepsContentAndOtherAttributes) {
  set(document_, "a", "1");
  set(document_, "b", "2");
  EXPECT_EQ(RemoveXAttr(attributes_, {{"url", document_}, {"key", "a"}}), json::object());
  EXPECT_EQ(get(document_, "a"), json({{"value", ""}}));
  EXPECT_EQ(get(document_, "b"), json({{"value", "2"}}));
  EXPECT_EQ(content(), "%PDF-1.7 body");
}

TEST_F(XAttrServiceTest, AKeyWithAZeroByteNamesNoAttribute) {
  set(document_, "a", "1");
  set(document_, std::string("a\0b", 3), "2");
  // Handed on as a C string, the key "a\0b" would end at the zero byte and overwrite "a" with "2".
  // The explicit length 3 is needed to get the zero into the string.
  EXPECT_EQ(get(document_, "a"), json({{"value", "1"}}));
  EXPECT_EQ(get(document_, std::string("a\0b", 3)), json({{"value", ""}}));
}

TEST_F(XAttrServiceTest, MembersOfTheWrongTypeAreMalformed) {
  // A member that is absent is let pass, but one of another type, null included, throws.
  EXPECT_THROW(GetXAttr(attributes_, {{"url", 1}, {"key", "k"}}), json::type_error);
  EXPECT_THROW(SetXAttr(attributes_, {{"url", document_}, {"key", "k"}, {"value", nullptr}}),
               json::type_error);
}

}  // namespace
}  // namespace gui
