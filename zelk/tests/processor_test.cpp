/*
 * Exercises the requests that name their file by path instead of working on a document open in the
 * connection: reading properties, checking a password and writing a copy under a new one. Each
 * test posts JSON over the fixture's connection, blocks for the reply and compares its success
 * flag, data or error code. The codes expected here are 1 for an unknown request, 2 for a path
 * that cannot be read or written, 3 for a damaged file, 4 for a wrong password and 6 for a
 * malformed request. Written copies are checked by further requests and, for permissions, by qpdf
 * and poppler.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

const auto kPasswordFile = kSamples / "libreoffice-writer-password.pdf";

// GoogleTest builds a new fixture for each test, so no connection is carried from one test to the
// next.
class Processor : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can rely
    // on the sample file and an open connection.
    if (!std::filesystem::exists(kPasswordFile)) GTEST_SKIP() << "no sample PDFs";
    ASSERT_TRUE(processor_.open(1, "{}"));
  }
  // Returns only once the reply is there, so requests run one after another and a later one can
  // read the file an earlier one wrote.
  Json ask(Json request) { return processor_.waitForReply(processor_.post(std::move(request))); }

  HostConnection processor_;
};

TEST_F(Processor, PropertiesOfPlainAndProtectedFiles) {
  const Json pages = ask({{"_name", "/GetProperties"}, {"url", (kSamples / "pdflatex-4-pages.pdf").string()},
                          {"password", ""}, {"properties", {"pages", "encrypted", "unknownName"}}});
  EXPECT_EQ(pages["_success"], true);
  // The whole object is compared: a property the engine does not know is left out of the data and
  // does not fail the request.
  EXPECT_EQ(pages["data"], (Json{{"pages", 4}, {"encrypted", false}}));

  // The app asks "encrypted" with an empty password: true, not a failure.
  const Json encrypted = ask({{"_name", "/GetProperties"}, {"url", kPasswordFile.string()}, {"password", ""},
                              {"properties", {"encrypted"}}});
  EXPECT_EQ(encrypted["data"], (Json{{"encrypted", true}}));

  const Json opened = ask({{"_name", "/GetProperties"}, {"url", kPasswordFile.string()},
                           {"password", "openpassword"}, {"properties", {"pages"}}});
  EXPECT_EQ(opened["data"], (Json{{"pages", 1}}));

  const Json locked = ask({{"_name", "/GetProperties"}, {"url", kPasswordFile.string()}, {"password", "nope"},
                           {"properties", {"pages"}}});
  EXPECT_EQ(locked["_success"], false);
  EXPECT_EQ(locked["_errorCode"], 4);

  const Json missing = ask({{"_name", "/GetProperties"}, {"url", "/no/such/file.pdf"}, {"password", ""},
                            {"properties", {"pages"}}});
  EXPECT_EQ(missing["_errorCode"], 2);
  // A url that is not a string is refused as malformed, unlike the well-formed path to a missing
  // file above, which gives 2.
  EXPECT_EQ(ask({{"_name", "/GetProperties"}, {"url", 5}})["_errorCode"], 6);
}

TEST_F(Processor, VerifyPassword) {
  struct Case {
    std::string url, password;
    bool success;
    int code;
  };
  TempFolder temp;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the first request. The absent.pdf named below is never created.
  std::ofstream(temp / "junk.pdf") << "junk";
  const std::vector<Case> cases = {
      {kPasswordFile.string(), "openpassword", true, 0},
      {"file://" + kPasswordFile.string(), "openpassword", true, 0},
      {kPasswordFile.string(), "wrong", false, 4},
      {kPasswordFile.string(), "", false, 4},
      {(kSamples / "minimal-document.pdf").string(), "anything", true, 0},
      {(temp / "junk.pdf").string(), "", false, 3},
      {(temp / "absent.pdf").string(), "", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " / " + c.password);
    const Json reply = ask({{"_name", "/VerifyPassword"}, {"url", c.url}, {"password", c.password}});
    EXPECT_EQ(reply["_success"], c.success);
    // The code is compared for failures only; the 0 in the successful cases is never looked at.
    if (!c.success) {
      EXPECT_EQ(reply["_errorCode"], c.code);
    }
  }
}

TEST_F(Processor, SetPasswordWritesAProtectedOrPlainCopy) {
  struct Case {
    std::string newPassword;
    std::string opensWith;  // what the copy opens with afterwards
    bool protectedCopy;
  };
  TempFolder temp;
  // An empty new password means a copy without protection, not one protected by an empty password.
  const std::vector<Case> cases = {{"fresh secret", "fresh secret", true}, {"", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("new password \"" + c.newPassword + "\"");
    // Both cases write to the same path, so the second also shows that an existing protected copy
    // is replaced by a plain one.
    const auto output = temp / "copy.pdf";
    const Json reply = ask({{"_name", "/SetPassword"}, {"url", kPasswordFile.string()}, {"password", "openpassword"},
                            {"newPassword", c.newPassword}, {"output", output.string()}});
    EXPECT_EQ(reply["_success"], true);
    EXPECT_EQ(ask({{"_name", "/VerifyPassword"}, {"url", output.string()}, {"password", c.opensWith}})["_success"], true);
    // Asked with an empty password on purpose: whether a file is encrypted can be read without
    // opening it, so one request serves both cases.
    const Json encrypted = ask({{"_name", "/GetProperties"}, {"url", output.string()}, {"password", ""},
                                {"properties", {"encrypted"}}});
    EXPECT_EQ(encrypted["data"]["encrypted"], c.protectedCopy);
  }

  // Failures say so explicitly and write nothing. A file cut short has
  // lost its pages: it is damaged beyond repair, not worth a copy.
  std::string head(12000, '\0');
  // Takes the first 12000 bytes, in binary mode so that none are translated. The cross-reference
  // data at the end of the file is left behind.
  std::ifstream(kSamples / "pdflatex-4-pages.pdf", std::ios::binary).read(head.data(), 12000);
  std::ofstream(temp / "cut.pdf", std::ios::binary) << head;
  struct Failure {
    std::filesystem::path source;
    std::string password, output;
    int code;
  };
  // Each failure has an output name of its own that nothing else writes, so a file found there
  // afterwards could only come from the failed request.
  const std::vector<Failure> failures = {
      {kPasswordFile, "wrong", (temp / "wrong.pdf").string(), 4},
      {kPasswordFile, "openpassword", (temp / "no-folder" / "x.pdf").string(), 2},
      {temp / "cut.pdf", "", (temp / "cut-copy.pdf").string(), 3},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.output);
    const Json reply = ask({{"_name", "/SetPassword"}, {"url", f.source.string()}, {"password", f.password},
                            {"newPassword", "x"}, {"output", f.output}});
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], f.code);
    EXPECT_FALSE(std::filesystem::exists(f.output));
  }
  // The request lacks its password, new password and output, so it is refused as malformed before
  // the protected file matters.
  EXPECT_EQ(ask({{"_name", "/SetPassword"}, {"url", kPasswordFile.string()}})["_errorCode"], 6);

  // The copy may replace the file it is made from.
  const auto own = temp / "own.pdf";
  // Works on a copy because the request overwrites its source, and the other tests need the sample
  // as it is.
  std::filesystem::copy_file(kPasswordFile, own);
  EXPECT_EQ(ask({{"_name", "/SetPassword"}, {"url", own.string()}, {"password", "openpassword"},
                 {"newPassword", "other"}, {"output", own.string()}})["_success"], true);
  // Success alone would not show that the file was replaced; opening it with the new password
  // does.
  EXPECT_EQ(ask({{"_name", "/VerifyPassword"}, {"url", own.string()}, {"password", "other"}})["_success"], true);
}

// A file protected anew forbids what it forbade before: a file that opens
// without a password but may not be printed or copied does not become one
// that may, once it needs a password. An old 40-bit file's bits for
// changing and copying also forbid assembly and extraction for
// accessibility, which newer files have bits of their own for.
TEST_F(Processor, SetPasswordKeepsWhatTheFileForbade) {
  TempFolder temp;
  const auto restricted = temp / "restricted.pdf";
  const auto restricted40 = temp / "restricted-40-bit.pdf";
  for (const auto& [file, encryption] :
       {std::pair{restricted, std::vector<std::string>{"256", "--print=none", "--extract=n"}},
        std::pair{restricted40, std::vector<std::string>{"40", "--print=y", "--modify=n", "--extract=n",
                                                         "--annotate=y"}}}) {
    // The empty user password lets the file open freely, while the owner password makes the
    // restrictions apply. qpdf refuses to write 40-bit encryption unless weak cryptography is
    // allowed.
    std::vector<std::string> command{"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner secret"};
    command.insert(command.end(), encryption.begin(), encryption.end());
    // The "--" ends the encryption options; the input and output files must follow it.
    command.insert(command.end(), {"--", (kSamples / "minimal-document.pdf").string(), file.string()});
    ASSERT_EQ(second_reader::run(command).exitCode, 0);
  }
  struct Case {
    std::filesystem::path source;
    std::string password;
  };
  // Two sources open without a password and one needs it, so permissions must survive both when
  // protection is added and when the password is exchanged.
  for (const Case& c : {Case{restricted, ""}, Case{restricted40, ""}, Case{kPasswordFile, "openpassword"}}) {
    SCOPED_TRACE(c.source.filename().string());
    const std::string before = second_reader::qpdfPermissions(c.source.string(), c.password);
    // An empty answer means there is nothing to compare, and two empty answers would look like
    // permissions kept.
    ASSERT_NE(before, "");
    const auto output = temp / "protected.pdf";
    ASSERT_EQ(ask({{"_name", "/SetPassword"},
                   {"url", c.source.string()},
                   {"password", c.password},
                   {"newPassword", "fresh secret"},
                   {"output", output.string()}})["_success"],
              true);
    // Read with the new password, the copy must report exactly the permissions read from the
    // source with its old one. For restricted.pdf that includes no printing and no extraction.
    EXPECT_EQ(second_reader::qpdfPermissions(output.string(), "fresh secret"), before);
    EXPECT_EQ(second_reader::qpdfProblems(output.string(), "fresh secret"), "");
    EXPECT_EQ(second_reader::popplerPageCount(output.string(), "fresh secret"), 1);
    // A page count of -1 means poppler could not open the copy. Together with the count of 1
    // above, this shows that the new password is really required.
    EXPECT_EQ(second_reader::popplerPageCount(output.string()), -1);
  }
}

TEST_F(Processor, LaterRequestsFailInsteadOfHanging) {
  for (const char* name : {"/NoSuchRequest"}) {
    // The wait ends only with a reply, so even a name the engine does not know must be answered.
    // Further names can be added to the list above.
    const Json reply = ask({{"_name", name}});
    EXPECT_EQ(reply["_success"], false) << name;
    EXPECT_EQ(reply["_errorCode"], 1) << name;
  }
}

}  // namespace
}  // namespace zelk::testing
