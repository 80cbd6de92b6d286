/*
 * Checks a store that keeps each named JSON value in a file of its own, run on an in-memory file
 * system. A change loads the value, alters members at its top level and writes the whole file
 * back; content that cannot be used loads as an empty object, and loading leaves the file as it
 * was. The tests set or inspect the raw text of the files beside what the store returns, so both
 * the written form and the parsed value are checked. The last tests go through the functions that
 * take JSON requests and pass them on to the store.
 */
#include "host/core/config_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "host/core/json_text.h"
#include "host/core/store_methods.h"
#include "host/os/fake/fake_file_system.h"

namespace gui {
namespace {

using nlohmann::json;

// The fake file system's default settings folder with the program's own folder inside it.
constexpr char kFolder[] = "/home/user/.config/Folivra";

// The store works on the fake file system, so that member is declared first. Tests may change
// files behind the store's back, and the next call sees the change.
class ConfigStoreTest : public ::testing::Test {
 protected:
  // Makes an empty entry when the file is absent, as the map's index operator does. Use hasFile to
  // ask whether a file exists.
  std::string& file(const std::string& name) {
    return files.files[std::string(kFolder) + "/" + name + ".json"];
  }
  bool hasFile(const std::string& name) {
    return files.files.contains(std::string(kFolder) + "/" + name + ".json");
  }

  FakeFileSystem files;
  ConfigStore stores{files};
};

// Keys are sorted by byte value, which puts "Z" before "z". Characters outside ASCII are written
// as they are, not as escapes.
TEST_F(ConfigStoreTest, WritesIndentedSortedUtf8WithoutFinalLineBreak) {
  const struct {
    json value;
    std::string text;
  } cases[] = {
      {json::object(), "{}"},
      {json::array(), "[]"},
      {json{{"b", 1}, {"a", {{"z", true}, {"Z", nullptr}}}},
       "{\n  \"a\": {\n    \"Z\": null,\n    \"z\": true\n  },\n  \"b\": 1\n}"},
      {json{{"name", "Grüße 文書"}}, "{\n  \"name\": \"Grüße 文書\"\n}"},
      {json::array({1000, 800}), "[\n  1000,\n  800\n]"},
      // Text that is not UTF-8 is replaced rather than failing the write.
      {json{{"a", "x\xff"}}, "{\n  \"a\": \"x\xEF\xBF\xBD\"\n}"},
  };
  for (const auto& testCase : cases) {
    EXPECT_TRUE(stores.WriteFile(stores.PathOf("x"), testCase.value));
    EXPECT_EQ(file("x"), testCase.text) << testCase.value.dump();
  }
}

// Text after the value or a missing bracket discards the whole file, while a byte order mark is
// skipped. Valid JSON that is no object is returned as it stands, so callers of Load may get a
// list, a string or null.
TEST_F(ConfigStoreTest, ReadsAnythingUnusableAsAnEmptyObject) {
  const struct {
    const char* content;
    json value;
  } cases[] = {
      {"", json::object()},
      {"   \n", json::object()},
      {"not json", json::object()},
      {"{\"a\": 1} trailing", json::object()},
      {"{\"a\": 1", json::object()},
      {"\xEF\xBB\xBF{\"a\": 1}", json{{"a", 1}}},
      {"[1, 2]", json::array({1, 2})},
      {"null", json()},
      {"\"text\"", json("text")},
  };
  for (const auto& testCase : cases) {
    file("x") = testCase.content;
    EXPECT_EQ(stores.Load("x"), testCase.value) << testCase.content;
    EXPECT_EQ(file("x"), testCase.content) << "reading must not change the file";
  }
  // A missing file loads like an unusable one, and loading does not make it.
  EXPECT_EQ(stores.Load("missing"), json::object());
  EXPECT_FALSE(hasFile("missing"));
}

TEST_F(ConfigStoreTest, SetValueKeepsOtherMembersAndStoresNull) {
  stores.SetValue("x", "b", 1);
  stores.SetValue("x", "a", "text");
  // Null is stored as a value; it does not remove the member.
  stores.SetValue("x", "b", nullptr);
  EXPECT_EQ(file("x"), "{\n  \"a\": \"text\",\n  \"b\": null\n}");
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(stores.Load("x"), (json{{"a", "text"}, {"b", nullptr}}));
}

TEST_F(ConfigStoreTest, ChangesReplaceAStoreThatHoldsNoObject) {
  for (const char* content : {"[1, 2]", "42", "null", "\"text\"", "{broken"}) {
    file("x") = content;
    stores.SetValue("x", "a", 1);
    EXPECT_EQ(stores.Load("x"), (json{{"a", 1}})) << content;
    // Put back because SetValue has just left a proper object, and Merge must face the unusable
    // content too.
    file("x") = content;
    stores.Merge("x", json{{"b", 2}});
    EXPECT_EQ(stores.Load("x"), (json{{"b", 2}})) << content;
  }
}

// Merging goes one level deep: "nested" ends with only "c", its former "a" and "b" lost. Null is
// stored here too, unlike in a JSON merge patch, where it would delete "gone".
TEST_F(ConfigStoreTest, MergeReplacesTopLevelMembersWhole) {
  file("x") = R"({"keep": 1, "nested": {"a": 1, "b": 2}, "gone": 3})";
  stores.Merge("x", json{{"nested", {{"c", 3}}}, {"gone", nullptr}});
  EXPECT_EQ(stores.Load("x"), (json{{"keep", 1}, {"nested", {{"c", 3}}}, {"gone", nullptr}}));
}

// Null and an empty list count as having no members and are accepted. The file is written even so:
// an absent one becomes "{}", an existing one gets the sorted, indented form.
TEST_F(ConfigStoreTest, MergeWithoutMembersOnlyRewritesTheFile) {
  for (const json& values : {json::object(), json(), json::array()}) {
    files.files.clear();
    stores.Merge("x", values);
    EXPECT_EQ(file("x"), "{}");
  }
  file("x") = R"({ "b":1,"a":2 })";
  stores.Merge("x", json::object());
  EXPECT_EQ(file("x"), "{\n  \"a\": 2,\n  \"b\": 1\n}");
}

// A list with elements, a number or a string is refused before anything is written, so the file
// keeps its very bytes, spacing included.
TEST_F(ConfigStoreTest, MergeOfValuesThatHaveNoKeysThrowsAndWritesNothing) {
  file("x") = R"({"a": 1})";
  for (const json& values : {json::array({1}), json(5), json("text")}) {
    EXPECT_THROW(stores.Merge("x", values), json::exception) << values.dump();
    EXPECT_EQ(file("x"), R"({"a": 1})");
  }
}

TEST_F(ConfigStoreTest, FailedWriteKeepsTheEarlierContentAndIsLogged) {
  stores.SetValue("x", "a", 1);
  // From here on the fake file system fails each write with this text, which the log line must
  // carry.
  files.writeError = "No space left on device";
  ::testing::internal::CaptureStderr();
  // A failed change raises no exception and reaches only the log; WriteFile below also returns
  // false. Each failure logs one line, hence the line twice.
  stores.SetValue("x", "a", 2);
  EXPECT_FALSE(stores.WriteFile(stores.PathOf("x"), json::array()));
  const std::string line = "Folivra: the store " + stores.PathOf("x") + " was not written: No space left on device\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + line);
  EXPECT_EQ(stores.Load("x"), (json{{"a", 1}}));
}

// Values are copied, compared and written by recursion, so a file nested
// without bound must never become a value.
TEST_F(ConfigStoreTest, FilesNestedTooDeeplyReadAsAnEmptyObject) {
  // `levels` containers, one inside the other, around `inner`.
  const auto nested = [](int levels, std::string_view open, std::string_view inner, std::string_view close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  // The limit itself is still accepted and one level more is not, for lists and objects alike. The
  // last case has one real container around a string: a scan that took the escaped quote for the
  // string's end would count the 400 brackets after it as levels.
  const struct {
    std::string content;
    bool kept;
  } cases[] = {
      {nested(kMaxFileJsonDepth, "[", "", "]"), true},
      {nested(kMaxFileJsonDepth, "{\"a\": ", "1", "}"), true},
      {nested(kMaxFileJsonDepth + 1, "[", "", "]"), false},
      {nested(kMaxFileJsonDepth + 1, "{\"a\": ", "1", "}"), false},
      {nested(80000, "[", "", "]"), false},
      {nested(80000, "{\"a\":", "null", "}"), false},
      // Brackets in strings are text, an escaped quote included.
      {"[\"\\\"" + nested(200, "[", "", "{") + "\"]", true},
  };
  for (const auto& testCase : cases) {
    file("x") = testCase.content;
    const json value = stores.Load("x");
    // No accepted case is itself an empty object, so a result of "{}" always means refusal. The
    // message shows only the start and the size, as the texts run to hundreds of thousands of
    // characters.
    EXPECT_EQ(value != json::object(), testCase.kept) << testCase.content.substr(0, 20) << testCase.content.size();
    // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
    EXPECT_TRUE(file("x") == testCase.content) << "reading must not change the file";
  }
  // A change treats a file nested too deeply like a broken one and replaces it.
  file("x") = nested(80000, "[", "", "]");
  stores.SetValue("x", "a", 1);
  EXPECT_EQ(stores.Load("x"), (json{{"a", 1}}));
}

// Only what an interrupted write of this program left goes: never a file the
// user named alike, nor the temporary of a write still under way in another
// copy of the program.
TEST(ConfigStoreFolder, TemporariesOfEarlierRunsAreRemovedOnFirstUse) {
  // Not the fixture, as the leftovers must be in place before the store is first used.
  FakeFileSystem files;
  const std::string folder = "/home/user/.config/Folivra/";
  const auto now = std::filesystem::file_time_type::clock::now();
  const auto old = now - 2 * ConfigStore::kLeftoverAge;
  const std::string partial(kWriteTemporaryMarker);
  // To be removed, a file needs a name before ".json", then the marker and exactly six letters or
  // digits, and must also be old. Five or seven characters, a hyphen or another extension keep it.
  const struct {
    std::string name;
    std::filesystem::file_time_type modified;
    bool removed;
  } cases[] = {
      {"prefs.json" + partial + "Ab3xYz", old, true},
      {"lastWindows.json" + partial + "000000", old, true},
      {"prefs.json" + partial + "Ab3xYz2", old, false},
      {"prefs.json" + partial + "Ab3xY", old, false},
      {"prefs.json" + partial + "Ab3-Yz", old, false},
      {"prefs.txt" + partial + "Ab3xYz", old, false},
      {".json" + partial + "Ab3xYz", old, false},
      {"prefs.json", old, false},
      {"notes.Ab3xYz", old, false},
      // The user's own copies.
      {"prefs.json.backup", old, false},
      {"prefs.json.Ab3xYz", old, false},
      // Writes under way in another copy, begun after or shortly before this run.
      {"history.json" + partial + "Qw12er", now, false},
      {"history.json" + partial + "Qw12es", now - std::chrono::seconds(30), false},
  };
  for (const auto& testCase : cases) {
    files.files[folder + testCase.name] = "{}";
    files.modified[folder + testCase.name] = testCase.modified;
  }
  // Matches in name and age but lies one folder up: the clearing stays within the store's own
  // folder.
  const std::string outside = "/home/user/.config/other.json" + partial + "Ab3xYz";
  files.files[outside] = "{}";
  files.modified[outside] = old;

  ConfigStore stores(files);
  // Loading any one store clears the leftovers of all of them, here also those of lastWindows.
  stores.Load("prefs");
  for (const auto& testCase : cases) EXPECT_EQ(files.files.contains(folder + testCase.name), !testCase.removed) << testCase.name;
  EXPECT_TRUE(files.files.contains(outside));
}

// Removing a missing store does nothing. Exists looks only for the file, so one with unusable
// content counts.
TEST_F(ConfigStoreTest, RemoveAndExists) {
  EXPECT_FALSE(stores.Exists("x"));
  stores.Remove("x");
  file("x") = "not json";
  EXPECT_TRUE(stores.Exists("x"));
  stores.Remove("x");
  EXPECT_FALSE(stores.Exists("x"));
}

// A name must not lead out of the folder, so separators of either kind, "..", a zero byte and the
// empty name are refused. Letters outside ASCII are allowed.
TEST_F(ConfigStoreTest, OnlyPlainNamesBecomeFiles) {
  EXPECT_EQ(stores.PathOf("prefs"), std::string(kFolder) + "/prefs.json");
  EXPECT_EQ(stores.PathOf("Grüße"), std::string(kFolder) + "/Grüße.json");
  for (const char* name : {"", "../prefs", "a/b", "a\\b", "..", "/etc/passwd"}) {
    EXPECT_THROW(stores.PathOf(name), std::invalid_argument) << name;
    EXPECT_THROW(stores.SetValue(name, "a", 1), std::invalid_argument) << name;
  }
  // The length is given because a plain literal would end at the zero byte and become the valid
  // name "a".
  EXPECT_THROW(stores.PathOf(std::string("a\0b", 3)), std::invalid_argument);
  EXPECT_TRUE(files.files.empty());
}

TEST(ConfigStoreFolder, IsMadeOnceInTheSettingsFolderElseBesideTheProgram) {
  FakeFileSystem files;
  ConfigStore stores(files);
  EXPECT_EQ(stores.PathOf("a"), "/home/user/.config/Folivra/a.json");
  // The first PathOf has settled the folder, so a later change of the setting has no effect.
  files.configDirectory = "/elsewhere";
  EXPECT_EQ(stores.PathOf("a"), "/home/user/.config/Folivra/a.json");
  EXPECT_EQ(files.directories, std::set<std::string>{"/home/user/.config/Folivra"});
  EXPECT_EQ(files.privateDirectories, std::set<std::string>{"/home/user/.config/Folivra"});

  FakeFileSystem withoutSettings;
  // With no settings folder, the files go straight into the program's folder, without a "Folivra"
  // folder inside it.
  withoutSettings.configDirectory = "";
  ConfigStore besideProgram(withoutSettings);
  EXPECT_EQ(besideProgram.PathOf("a"), "/opt/folivra/a.json");
  EXPECT_TRUE(withoutSettings.privateDirectories.empty()) << "the program's folder stays as it is";
}

// ConfigUpdate works in two ways: "key" with "value" sets one member, and "values" merges several.
// A key without a value stores null, and empty "values" still make the file. Deleting twice
// succeeds both times.
TEST_F(ConfigStoreTest, ChannelMethods) {
  EXPECT_EQ(ConfigLoad(stores, {{"name", "x"}}), (json{{"values", json::object()}}));
  EXPECT_FALSE(hasFile("x"));

  EXPECT_EQ(ConfigUpdate(stores, {{"name", "x"}, {"key", "b"}, {"value", 1}}), json::object());
  ConfigUpdate(stores, {{"name", "x"}, {"key", "a"}});
  EXPECT_EQ(file("x"), "{\n  \"a\": null,\n  \"b\": 1\n}");
  ConfigUpdate(stores, {{"name", "x"}, {"values", {{"c", {1, 2}}}}});
  EXPECT_EQ(ConfigLoad(stores, {{"name", "x"}}),
            (json{{"values", {{"a", nullptr}, {"b", 1}, {"c", {1, 2}}}}}));

  ConfigUpdate(stores, {{"name", "y"}, {"values", json::object()}});
  EXPECT_EQ(file("y"), "{}");

  EXPECT_EQ(ConfigDelete(stores, {{"name", "x"}}), json::object());
  EXPECT_EQ(ConfigDelete(stores, {{"name", "x"}}), json::object());
  EXPECT_FALSE(hasFile("x"));

  // Kept as a member of the store named "state", not in a store of its own.
  SetLastPDFDocumentURL(stores, {{"url", "/docs/a.pdf"}});
  EXPECT_EQ(stores.Load("state"), (json{{"lastPDFDocumentURL", "/docs/a.pdf"}}));
}

TEST_F(ConfigStoreTest, MalformedChannelRequestsThrowTheLibrarysError) {
  // In order: no name, a name that is no string, a key that is no string, neither key nor values,
  // and values without keys. Each must fail before a file is made.
  const json requests[] = {
      json::object(),
      {{"name", 1}},
      {{"name", "x"}, {"key", nullptr}, {"value", 1}},
      {{"name", "x"}},
      {{"name", "x"}, {"values", 5}},
  };
  for (const auto& request : requests)
    EXPECT_THROW(ConfigUpdate(stores, request), json::exception) << request;
  EXPECT_THROW(ConfigLoad(stores, json::object()), json::exception);
  EXPECT_THROW(SetLastPDFDocumentURL(stores, {{"url", 1}}), json::exception);
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace gui
