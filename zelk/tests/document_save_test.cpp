#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "document_writer.h"
#include "engine_harness.h"
#include "mupdf_context.h"
#include "pdf_file.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// What a reader with its own MuPDF context finds in a file: its first
// page's text and its encryption method, or "no access" when `password`
// does not open it.
struct Reading {
  std::string text;
  std::string method;
};
Reading readFile(const std::filesystem::path& file, const std::string& password) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  Reading reading{"unreadable", ""};
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password.c_str())) {
      reading.text = "no access";
    } else {
      fz_stext_page* page = fz_new_stext_page_from_page_number(ctx, reinterpret_cast<fz_document*>(doc), 0, nullptr);
      fz_buffer* buffer = fz_new_buffer_from_stext_page(ctx, page);
      reading.text = fz_string_from_buffer(ctx, buffer);
      fz_drop_buffer(ctx, buffer);
      fz_drop_stext_page(ctx, page);
      reading.method = doc->crypt ? pdf_crypt_method(ctx, doc->crypt) : "None";
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) {}
  fz_drop_context(ctx);
  return reading;
}

class DocumentSave : public ::testing::Test {
 protected:
  void SetUp() override { ZELK_SetTesting(1); }
  void TearDown() override {
    for (auto* connection : {&first_, &second_}) {
      if (!connection->handle()) continue;
      connection->waitForReply(connection->post({{"_name", "/Close"}}));
      connection->close();
      runUntil([&] { return connection->closedCalls() > 0; });
    }
  }

  // A copy of the sample, opened in the first connection.
  std::filesystem::path openCopy(const std::string& sample, const std::string& password = "") {
    const auto source = kSamples / sample;
    if (!std::filesystem::exists(source)) return {};
    const auto copy = folder_ / sample;
    std::filesystem::copy_file(source, copy);
    EXPECT_TRUE(first_.openDocument(copy, password));
    pageId_ = first_.waitForLoad()["pageDimensions"][0]["id"];
    return copy;
  }

  Json post(HostConnection& connection, Json message) { return connection.waitForReply(connection.post(std::move(message))); }
  Json save(const std::filesystem::path& target) { return post(first_, {{"_name", "/Document.Save"}, {"url", target.string()}}); }
  Json addNote() {
    return post(first_, {{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"pageId", pageId_}, {"_activeType", "Square"},
                         {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}});
  }
  // The names of the messages from `from` on, up to the reply to a post.
  std::vector<std::string> namesSince(size_t from) const {
    std::vector<std::string> names;
    for (size_t i = from; i < first_.messages().size(); ++i) {
      const std::string name = first_.messages()[i].value("_name", "");
      if (name != "/DidFinishLoading") names.push_back(name);
    }
    return names;
  }

  TempFolder folder_;
  HostConnection first_, second_;
  int64_t pageId_ = 0;
};

// Cancelling a change that could not be saved sends the file's own
// password: the next save keeps the file's encryption as it was, appending
// to its bytes.
TEST_F(DocumentSave, TheFilesOwnPasswordTakesAPendingChangeBack) {
  const auto file = openCopy("libreoffice-writer-password.pdf", "openpassword");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const std::string before = fileBytes(file);
  const Reading original = readFile(file, "openpassword");
  for (const char* password : {"", "openpassword"}) {
    EXPECT_EQ(post(first_, {{"_name", "/Document.SetPassword"}, {"password", password}})["_success"], true);
  }
  EXPECT_EQ(save(file)["_success"], true);
  EXPECT_EQ(fileBytes(file).compare(0, before.size(), before), 0);
  EXPECT_EQ(readFile(file, "openpassword").method, original.method);
  EXPECT_EQ(readFile(file, "").text, "no access");
}

// A change given back leaves the dirty flag as it was before the change,
// edits made meanwhile included, so that an unchanged document does not
// ask to be saved; the edits after it are announced as ever.
TEST_F(DocumentSave, AChangeGivenBackLeavesTheDocumentAsChangedAsItWas) {
  const auto file = openCopy("pdflatex-4-pages.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const auto setPassword = [&](const char* password) {
    return [this, password] {
      EXPECT_EQ(post(first_, {{"_name", "/Document.SetPassword"}, {"password", password}})["_success"], true);
    };
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<bool> announced;
  };
  const Step steps[] = {
      {"a change", setPassword("secret"), {true}},
      {"given back", setPassword(""), {false}},
      {"an edit after it", [&] { EXPECT_EQ(addNote()["_success"], true); }, {true}},
      {"a change of a changed document", setPassword("secret"), {true}},
      {"given back", setPassword(""), {}},
      {"saved", [&] { EXPECT_EQ(save(file)["_success"], true); }, {false}},
      {"a change", setPassword("secret"), {true}},
      {"an edit meanwhile", [&] { EXPECT_EQ(addNote()["_success"], true); }, {}},
      {"given back", setPassword(""), {}},
      {"saved", [&] { EXPECT_EQ(save(file)["_success"], true); }, {false}},
      // The application saves right after setting a password: the file's own
      // one with nothing to give back must not leave that save skipped.
      {"the file's own password", setPassword(""), {true}},
      // Its save did not happen: what the dialog's Cancel sends gives it back.
      {"given back", setPassword(""), {false}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const size_t from = first_.messages().size();
    step.act();
    std::vector<bool> announced;
    for (size_t i = from; i < first_.messages().size(); ++i) {
      const Json& message = first_.messages()[i];
      if (message.value("_name", "") == "/Document.OnDirtyChanged") announced.push_back(message.value("dirty", false));
    }
    EXPECT_EQ(announced, step.announced);
  }
}

TEST_F(DocumentSave, PasswordsAreSetChangedAndRemovedAndReadersOfTheFileAgree) {
  const auto file = openCopy("pdflatex-4-pages.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const std::string original = readFile(file, "").text;
  ASSERT_FALSE(original.empty());
  const Json meta = {{"_name", "/Document.GetMetaEntries"}, {"keys", {"Producer", "CreationDate"}}};
  const Json entries = post(first_, meta)["entries"];
  ASSERT_NE(entries["Producer"], "");

  struct Step {
    std::string password;
    std::string method;
  };
  for (const Step& step : {Step{"secret", "AES"}, Step{"other", "AES"}, Step{"", "None"}}) {
    SCOPED_TRACE(step.password);
    const size_t from = first_.messages().size();
    const Json set = post(first_, {{"_name", "/Document.SetPassword"}, {"password", step.password}});
    EXPECT_EQ(set["_success"], true);
    // The dirty flag is announced before the reply, so the save that follows is not skipped.
    EXPECT_EQ(namesSince(from), (std::vector<std::string>{"/Document.OnDirtyChanged", "RE:/Document.SetPassword"}));

    const size_t before = first_.messages().size();
    EXPECT_EQ(save(file)["_success"], true);
    EXPECT_EQ(namesSince(before), (std::vector<std::string>{"/Document.OnURIChanged", "/Document.OnDirtyChanged",
                                                            "RE:/Document.Save"}));
    EXPECT_EQ(first_.messages()[before]["password"], step.password);

    // Another reader of the file: wrong password, then the right one.
    const Reading reading = readFile(file, step.password);
    EXPECT_EQ(reading.text, original);
    EXPECT_EQ(reading.method.substr(0, step.method.size()), step.method) << reading.method;
    if (!step.password.empty()) EXPECT_EQ(readFile(file, "wrong").text, "no access");

    HostConnection reopened;
    ASSERT_TRUE(reopened.openDocument(file, step.password.empty() ? "" : "wrong"));
    if (!step.password.empty()) {
      ASSERT_EQ(reopened.waitForLoad()["_name"], "getPassword");
      reopened.send({{"_name", "getPasswordComplete"}, {"password", step.password}});
    }
    EXPECT_EQ(reopened.waitForMessage("documentDimensions")["pageDimensions"].size(), 4u);
    // Strings read back as written, also in this process.
    EXPECT_EQ(post(reopened, meta)["entries"], entries);
    reopened.waitForReply(reopened.post({{"_name", "/Close"}}));
    reopened.close();
    runUntil([&] { return reopened.closedCalls() > 0; });
  }
  // The document itself keeps working.
  EXPECT_EQ(addNote()["_success"], true);
}

TEST_F(DocumentSave, AFileKeepsItsOwnEncryptionAndPassword) {
  const auto file = openCopy("libreoffice-writer-password.pdf", "openpassword");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const Reading before = readFile(file, "openpassword");
  ASSERT_EQ(before.method.substr(0, 3), "RC4");
  EXPECT_EQ(addNote()["_success"], true);
  EXPECT_EQ(save(file)["_success"], true);
  const Reading after = readFile(file, "openpassword");
  EXPECT_EQ(after.method, before.method);
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(readFile(file, "").text, "no access");
}

// Pages taken out of a protected document into a file of their own (a copy
// for the clipboard, an extract) leave the document protected: its next
// save, an incremental one, still says how its objects are encrypted. Files
// with a cross-reference table and with cross-reference streams alike.
TEST_F(DocumentSave, APageTakenOutLeavesTheDocumentsEncryptionWhole) {
  const auto table = folder_ / "table.pdf";
  const auto streams = folder_ / "streams.pdf";
  if (!std::filesystem::exists(kSamples / "pdflatex-4-pages.pdf")) GTEST_SKIP() << "no sample PDFs";
  std::filesystem::copy_file(kSamples / "libreoffice-writer-password.pdf", table);
  ASSERT_EQ(second_reader::run({"qpdf", "--encrypt", "pw", "pw", "256", "--",
                                (kSamples / "pdflatex-4-pages.pdf").string(), streams.string()})
                .exitCode,
            0);
  struct Case {
    std::filesystem::path file;
    std::string password;
    int pages;
  };
  const Case cases[] = {{table, "openpassword", 1}, {streams, "pw", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(c.file, c.password));
    ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
    const Reading before = readFile(c.file, c.password);
    for (const char* password : {"", "copy secret"}) {
      Json extract = {
          {"_name", "/Document.ExtractPages"}, {"entries", {0}}, {"output", (folder_ / "page.pdf").string()}};
      if (*password) extract["newPassword"] = password;
      ASSERT_EQ(post(connection, extract)["_success"], true) << password;
    }
    std::vector<int> entries(c.pages);
    for (int i = 0; i < c.pages; ++i) entries[i] = i;
    entries.push_back(65535);
    ASSERT_EQ(post(connection, {{"_name", "/Document.ReorganizePages"}, {"entries", entries}})["_success"],
              true);
    ASSERT_EQ(post(connection, {{"_name", "/Document.Save"}, {"url", c.file.string()}})["_success"], true);
    post(connection, {{"_name", "/Close"}});
    connection.close();
    runUntil([&] { return connection.closedCalls() > 0; });
    EXPECT_EQ(second_reader::qpdfProblems(c.file.string(), c.password), "");
    EXPECT_EQ(second_reader::popplerPageCount(c.file.string(), c.password), c.pages + 1);
    EXPECT_EQ(readFile(c.file, c.password).text, before.text);
    EXPECT_EQ(readFile(c.file, "").text, "no access");
  }
}

// What qpdf reports of a protected file: the key that encrypts it and its
// identifier.
struct Secrets {
  std::string key;
  std::string identifier;
};
Secrets secretsOf(const std::filesystem::path& file, const std::string& password) {
  const auto after = [](const std::string& text, const std::string& marker, char end) {
    const size_t at = text.find(marker);
    return at == std::string::npos ? ""
                                   : text.substr(at + marker.size(), text.find(end, at) - at - marker.size());
  };
  const std::string keyReport = second_reader::run({"qpdf", "--show-encryption-key", "--show-encryption",
                                                    "--password=" + password, file.string()})
                                    .out;
  const std::string trailer =
      second_reader::run({"qpdf", "--show-object=trailer", "--password=" + password, file.string()}).out;
  return {after(keyReport, "Encryption key = ", '\n'), after(trailer, "/ID [", ']')};
}

// Documents protected in two tabs of one run, with one password: each file
// is encrypted with a key of its own and names itself apart.
TEST_F(DocumentSave, EveryProtectedFileGetsAKeyOfItsOwn) {
  const auto first = openCopy("minimal-document.pdf");
  if (first.empty()) GTEST_SKIP() << "no sample PDFs";
  const auto second = folder_ / "second.pdf";
  std::filesystem::copy_file(first, second);
  ASSERT_TRUE(second_.openDocument(second, ""));
  ASSERT_EQ(second_.waitForLoad()["_name"], "documentDimensions");
  for (auto [connection, file] : {std::pair{&first_, first}, std::pair{&second_, second}}) {
    EXPECT_EQ(post(*connection, {{"_name", "/Document.SetPassword"}, {"password", "pw"}})["_success"], true);
    EXPECT_EQ(post(*connection, {{"_name", "/Document.Save"}, {"url", file.string()}})["_success"], true);
    EXPECT_EQ(second_reader::qpdfProblems(file.string(), "pw"), "");
  }
  const Secrets one = secretsOf(first, "pw");
  const Secrets other = secretsOf(second, "pw");
  ASSERT_EQ(one.key.size(), 64u) << one.key;
  ASSERT_EQ(other.key.size(), 64u) << other.key;
  EXPECT_NE(one.key, other.key);
  EXPECT_NE(one.identifier, other.identifier);
}

// A password set on an open document keeps what its file forbade; one set
// on a file without encryption allows everything.
TEST_F(DocumentSave, ANewPasswordKeepsWhatTheFileForbade) {
  const auto plain = openCopy("minimal-document.pdf");
  if (plain.empty()) GTEST_SKIP() << "no sample PDFs";
  const auto restricted = folder_ / "restricted.pdf";
  ASSERT_EQ(second_reader::run({"qpdf", "--encrypt", "", "owner secret", "256", "--print=none", "--",
                                plain.string(), restricted.string()})
                .exitCode,
            0);
  const std::string forbade = second_reader::qpdfPermissions(restricted.string());
  ASSERT_NE(forbade.find("print high resolution: not allowed"), std::string::npos) << forbade;
  ASSERT_TRUE(second_.openDocument(restricted, ""));
  ASSERT_EQ(second_.waitForLoad()["_name"], "documentDimensions");
  for (auto [connection, file] : {std::pair{&first_, plain}, std::pair{&second_, restricted}}) {
    EXPECT_EQ(post(*connection, {{"_name", "/Document.SetPassword"}, {"password", "pw"}})["_success"], true);
    EXPECT_EQ(post(*connection, {{"_name", "/Document.Save"}, {"url", file.string()}})["_success"], true);
    EXPECT_EQ(second_reader::popplerPageCount(file.string()), -1) << "needs the password";
  }
  EXPECT_EQ(second_reader::qpdfPermissions(restricted.string(), "pw"), forbade);
  const std::string allowed = second_reader::qpdfPermissions(plain.string(), "pw");
  EXPECT_NE(allowed, "");
  EXPECT_EQ(allowed.find("not allowed"), std::string::npos) << allowed;
}

// MuPDF's own generator would make every key one of 2^48, all alike for
// one state of it: the state is set alike before each draw and each write,
// and the bytes, keys and identifiers still differ.
TEST_F(DocumentSave, KeysDoNotFollowMuPdfsGeneratorState) {
  const auto source = openCopy("minimal-document.pdf");
  if (source.empty()) GTEST_SKIP() << "no sample PDFs";
  fz_context* ctx = threadContext();
  const auto fixState = [ctx] {
    for (int i = 0; i < 3; ++i) ctx->seed48[i] = 0x1234;
  };
  std::vector<std::array<uint8_t, 32>> draws(2);
  for (auto& bytes : draws) {
    fixState();
    fz_memrnd(ctx, bytes.data(), static_cast<int>(bytes.size()));
  }
  EXPECT_NE(draws[0], draws[1]);

  OpenError error;
  const auto file = PdfFile::open(source.string(), error);
  ASSERT_TRUE(file) << error.text;
  auto lock = file->lock();
  std::vector<Secrets> secrets;
  for (const char* name : {"one.pdf", "other.pdf"}) {
    WriteRequest request;
    request.target = (folder_ / name).string();
    request.newPassword = "pw";
    request.modDate = saveDate(true);
    fixState();
    ASSERT_TRUE(writeDocument(*file, request).ok()) << name;
    EXPECT_EQ(second_reader::qpdfProblems(request.target, "pw"), "") << name;
    secrets.push_back(secretsOf(request.target, "pw"));
    ASSERT_EQ(secrets.back().key.size(), 64u) << secrets.back().key;
  }
  EXPECT_NE(secrets[0].key, secrets[1].key);
  EXPECT_NE(secrets[0].identifier, secrets[1].identifier);
}

TEST_F(DocumentSave, IncrementalSavesAppendToTheOriginalBytes) {
  const auto file = openCopy("pdflatex-4-pages.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const std::string original = fileBytes(file);
  const auto privateFile = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  std::filesystem::permissions(file, privateFile);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(addNote()["_success"], true);
    EXPECT_EQ(save(file)["_success"], true);
    // The replaced file is as private as it was.
    EXPECT_EQ(std::filesystem::status(file).permissions(), privateFile);
    const std::string saved = fileBytes(file);
    ASSERT_GT(saved.size(), original.size());
    EXPECT_EQ(saved.compare(0, original.size(), original), 0);
  }
  // Both notes, and the engine's date, are in the file.
  HostConnection reopened;
  ASSERT_TRUE(reopened.openDocument(file));
  const Json dimensions = reopened.waitForLoad();
  const Json notes = reopened.waitForReply(reopened.post({{"_name", "/Load"}, {"_handler", "ANNOTATION"},
                                                          {"pageId", dimensions["pageDimensions"][0]["id"]}}));
  EXPECT_EQ(notes["data"].size(), 2u);
  const Json meta = reopened.waitForReply(reopened.post({{"_name", "/Document.GetMetaEntries"}, {"keys", {"ModDate"}}}));
  EXPECT_EQ(meta["entries"]["ModDate"], "D:20000101000000+00'00");
  reopened.waitForReply(reopened.post({{"_name", "/Close"}}));
  reopened.close();
  runUntil([&] { return reopened.closedCalls() > 0; });
}

// A deleted annotation would stay in an appending save's file, its comment
// readable to anyone: in the bytes the document was opened from, or as an
// object nothing refers to. The save writes the file anew; one that takes
// the deletion back appends.
TEST_F(DocumentSave, ADeletedAnnotationTakesItsCommentAlong) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  const std::string kComment = "Salary is 90k";
  const auto source = folder_ / "noted.pdf";
  // Written into the page's /Annots itself, as some producers do.
  writeTestPdf(source,
               {TestPage{.annots = {"<< /Type /Annot /Subtype /Text /Rect [100 600 120 620] /Contents (" +
                                    kComment + ") >>"}}});
  const std::string original = fileBytes(source);
  HostConnection* connection = nullptr;  // each case's own
  auto annotation = [&](const std::string& name, const Json& id) {
    return post(*connection,
                {{"_name", name}, {"_handler", "ANNOTATION"}, {"pageId", pageId_}, {"id", id}})["_success"];
  };
  auto added = [&] {
    return post(*connection,
                {{"_name", "/Insert"},
                 {"_handler", "ANNOTATION"},
                 {"pageId", pageId_},
                 {"_activeType", "Square"},
                 {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}})["data"]["props"]["id"];
  };
  struct Case {
    std::string name;
    std::function<void(const Json& note)> edit;
    std::vector<std::string> removed;  // empty: the save appends
  };
  const std::vector<Case> cases = {
      {"deleted", [&](const Json& note) { EXPECT_EQ(annotation("/Delete", note), true); }, {kComment}},
      {"one added and deleted",
       [&](const Json&) { EXPECT_EQ(annotation("/Delete", added()), true); },
       {"Square"}},
      {"deleted and restored",
       [&](const Json& note) {
         EXPECT_EQ(annotation("/Delete", note), true);
         EXPECT_EQ(annotation("/Undelete", note), true);
         added();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto copy = folder_ / (c.name + ".pdf");
    std::filesystem::copy_file(source, copy);
    HostConnection opened;
    connection = &opened;
    ASSERT_TRUE(opened.openDocument(copy));
    pageId_ = opened.waitForLoad()["pageDimensions"][0]["id"];
    const Json notes =
        post(opened, {{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", pageId_}})["data"];
    ASSERT_EQ(notes.size(), 1u);
    c.edit(notes[0]["id"]);
    ASSERT_EQ(post(opened, {{"_name", "/Document.Save"}})["_success"], true);
    post(opened, {{"_name", "/Close"}});
    opened.close();
    runUntil([&] { return opened.closedCalls() > 0; });

    EXPECT_EQ(second_reader::qpdfProblems(copy.string()), "");
    const std::string bytes = fileBytes(copy), expanded = second_reader::qpdfExpanded(copy.string());
    EXPECT_EQ(bytes.compare(0, original.size(), original) == 0, c.removed.empty());
    for (const std::string& text : c.removed) {
      EXPECT_EQ(bytes.find(text), std::string::npos) << text;
      EXPECT_EQ(expanded.find(text), std::string::npos) << text;
    }
  }
}

TEST_F(DocumentSave, AFailedSaveLeavesTheTargetAndTheDocumentDirty) {
  const auto file = openCopy("minimal-document.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const std::string original = fileBytes(file);
  EXPECT_EQ(addNote()["_success"], true);
  std::filesystem::create_directory(folder_ / "a folder");
  const std::filesystem::path readOnly = folder_ / "read-only";
  std::filesystem::create_directory(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::vector<std::filesystem::path> targets = {folder_ / "missing" / "x.pdf", folder_ / "a folder"};
  // Permissions do not hold back the superuser.
  if (geteuid() != 0) targets.push_back(readOnly / "x.pdf");
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const size_t before = first_.messages().size();
    const Json reply = save(target);
    EXPECT_EQ(reply["_success"], false);
    EXPECT_TRUE(reply["_errorCode"] == 8 || reply["_errorCode"] == 2) << reply;
    EXPECT_EQ(namesSince(before), std::vector<std::string>{"RE:/Document.Save"});
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "a folder"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "a folder"), {}), 0);
  EXPECT_EQ(fileBytes(file), original);
  // Still dirty: the next save to the file does write.
  EXPECT_EQ(save(file)["_success"], true);
  EXPECT_NE(fileBytes(file), original);
}

// A path is written to as given: a name ending in a blank names a file of
// its own, and the file without the blank, which the user was never asked
// about, keeps its bytes. So for pages extracted and for a Save As.
TEST_F(DocumentSave, ANameEndingInABlankNamesAFileOfItsOwn) {
  namespace fs = std::filesystem;
  const auto file = openCopy("minimal-document.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  const fs::path kept = folder_ / "kept.pdf";
  fs::copy_file(file, kept);
  const std::string original = fileBytes(kept);
  EXPECT_EQ(addNote()["_success"], true);
  const struct {
    std::string name;
    Json request;
  } cases[] = {
      {"kept.pdf ", {{"_name", "/Document.ExtractPages"}, {"entries", {0}}, {"output", kept.string() + " "}}},
      {"kept.pdf\t", {{"_name", "/Document.Save"}, {"url", kept.string() + "\t"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.dump());
    EXPECT_EQ(post(first_, c.request)["_success"], true);
    EXPECT_EQ(second_reader::qpdfProblems((folder_ / c.name).string()), "");
    EXPECT_EQ(fileBytes(kept), original);
  }
}

// A save through a symbolic link changes the file it names and keeps the
// link: a document opened through a chain of links saves in place, and a
// save to a link whose file does not exist yet makes that file.
TEST_F(DocumentSave, SavesThroughALinkWriteTheFileItNamesAndKeepTheLink) {
  const auto source = kSamples / "pdflatex-4-pages.pdf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no sample PDFs";
  namespace fs = std::filesystem;
  fs::create_directories(folder_ / "real" / "out");
  const fs::path file = folder_ / "real" / "doc.pdf";
  fs::copy_file(source, file);
  fs::create_symlink(file, folder_ / "link.pdf");
  fs::create_symlink("link.pdf", folder_ / "chain.pdf");
  fs::create_symlink("real/out/new.pdf", folder_ / "dangling.pdf");
  const std::string original = fileBytes(file);

  ASSERT_TRUE(first_.openDocument(folder_ / "chain.pdf"));
  pageId_ = first_.waitForLoad()["pageDimensions"][0]["id"];
  EXPECT_EQ(addNote()["_success"], true);
  EXPECT_EQ(post(first_, {{"_name", "/Document.Save"}})["_success"], true);
  // Its own file once more: the one the link names now is its own save.
  EXPECT_EQ(addNote()["_success"], true);
  EXPECT_EQ(post(first_, {{"_name", "/Document.Save"}})["_success"], true);
  EXPECT_EQ(addNote()["_success"], true);
  EXPECT_EQ(save(folder_ / "dangling.pdf")["_success"], true);

  for (const char* link : {"link.pdf", "chain.pdf", "dangling.pdf"}) EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
  const std::string saved = fileBytes(file);
  ASSERT_GT(saved.size(), original.size());
  EXPECT_EQ(saved.compare(0, original.size(), original), 0);
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  EXPECT_EQ(second_reader::qpdfProblems((folder_ / "real" / "out" / "new.pdf").string()), "");
  // Nothing else was left beside the files.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / ""), {}), 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), {}), 2);
}

// The annotations of a file's first page, as qpdf reads them.
size_t annotationsOnFirstPage(const std::filesystem::path& file) {
  const QpdfObjects objects(file);
  const Json page = objects.value(objects.value(objects.root()["/Pages"])["/Kids"][0]);
  return objects.value(page.value("/Annots", Json::array())).size();
}

// The unnamed private copies this process holds open in `folder`: the
// kernel names each after the folder, "#" and a number, "(deleted)".
size_t privateCopiesIn(const std::filesystem::path& folder) {
  size_t copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with((folder / "#").string()) && target.ends_with(" (deleted)")) ++copies;
  }
  return copies;
}

// Another program writes the open file. A document changed before that
// reads a private copy of its file, made beside it at the first change
// (an unchanged one copies nothing), and again after a Save As: written in
// place (a copy onto it keeps its inode) or replaced by a new file, the
// file is not replaced, but the document, the user's changes and the pages
// as they were opened, is written elsewhere. A file written in place before
// the first change no longer holds what MuPDF has still to read of the
// document: nothing is written, to the file or anywhere else. The engine's
// own save is no change, and a file removed meanwhile is written anew.
TEST_F(DocumentSave, AFileAnotherProgramWritesIsNeverReplacedNorWrittenFrom) {
  namespace fs = std::filesystem;
  const fs::path other = folder_ / "other.pdf";
  writeTestPdf(other, {{.width = 300,
                        .content = "BT /F1 24 Tf 72 700 Td (Foreign) Tj ET",
                        .resources = kHelveticaResources}});
  const fs::path sameSize = folder_ / "same size.pdf";
  writeTestPdf(sameSize, {{.width = 700, .content = {}},
                          {.width = 400,
                           .content = "BT /F1 24 Tf 72 700 Td (Imported) Tj ET",
                           .resources = kHelveticaResources}});
  const auto overwrite = [](const fs::path& file, const fs::path& with) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << fileBytes(with);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& file, HostConnection& connection)> change;
    size_t savedAnnotations;  // 0: the save is refused
    bool writtenElsewhere = false;  // a refused save's Save As still writes
    bool beforeTheFirstChange = false;
  };
  const auto overwriteWithOther = [&](const fs::path& file, HostConnection&) { overwrite(file, other); };
  const Case cases[] = {
      {"overwritten in place", overwriteWithOther, 0, true},
      {"overwritten in place to its own size, its time set back",
       [&](const fs::path& file, HostConnection&) {
         ASSERT_EQ(fs::file_size(sameSize), fs::file_size(file));
         const auto written = fs::last_write_time(file);
         overwrite(file, sameSize);
         fs::last_write_time(file, written);
       },
       0, true},
      {"written again with its own bytes, at a later time",
       [&](const fs::path& file, HostConnection&) {
         const std::string bytes = fileBytes(file);
         std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
       },
       1},
      {"replaced by a new file",
       [&](const fs::path& file, HostConnection&) {
         fs::copy_file(other, folder_ / "new.pdf");
         fs::rename(folder_ / "new.pdf", file);
       },
       0, true},
      {"removed", [&](const fs::path& file, HostConnection&) { fs::remove(file); }, 1},
      {"saved here, then edited",
       [&](const fs::path& file, HostConnection& connection) {
         EXPECT_EQ(post(connection, {{"_name", "/Document.Save"}, {"url", file.string()}})["_success"], true);
         EXPECT_EQ(post(connection, {{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"pageId", pageId_},
                                     {"_activeType", "Square"},
                                     {"props", {{"type", "Square"}, {"rect", {300, 100, 400, 160}}}}})["_success"],
                   true);
       },
       2},
      {"saved elsewhere, edited, and that file overwritten in place",
       [&](const fs::path& file, HostConnection& connection) {
         const fs::path copy = file.string() + " copy.pdf";
         EXPECT_EQ(post(connection, {{"_name", "/Document.Save"}, {"url", copy.string()}})["_success"], true);
         EXPECT_EQ(
             post(connection, {{"_name", "/Insert"},
                               {"_handler", "ANNOTATION"},
                               {"pageId", pageId_},
                               {"_activeType", "Square"},
                               {"props", {{"type", "Square"}, {"rect", {300, 100, 400, 160}}}}})["_success"],
             true);
         overwrite(copy, other);
       },
       2},
      {"overwritten in place before the first change", overwriteWithOther, 0, false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = folder_ / ("doc" + std::to_string(++index) + ".pdf");
    const fs::path elsewhere = folder_ / ("elsewhere" + std::to_string(index) + ".pdf");
    writeTestPdf(file, {{.width = 600, .content = {}},
                        {.width = 500,
                         .content = "BT /F1 24 Tf 72 700 Td (Original) Tj ET",
                         .resources = kHelveticaResources}});
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    pageId_ = connection.waitForLoad()["pageDimensions"][0]["id"];
    EXPECT_EQ(privateCopiesIn(folder_ / ""), 0u);
    if (c.beforeTheFirstChange) c.change(file, connection);
    EXPECT_EQ(post(connection, {{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"pageId", pageId_},
                                {"_activeType", "Square"},
                                {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}})["_success"],
              true);
    EXPECT_EQ(privateCopiesIn(folder_ / ""), c.beforeTheFirstChange ? 0u : 1u);
    if (!c.beforeTheFirstChange) c.change(file, connection);
    const std::string before = fileBytes(file);
    const Json saved = post(connection, {{"_name", "/Document.Save"}, {"url", file.string()}});
    if (c.savedAnnotations > 0) {
      EXPECT_EQ(saved["_success"], true) << saved;
      EXPECT_EQ(pageWidths(file), (std::vector<double>{600, 500}));
      EXPECT_EQ(annotationsOnFirstPage(file), c.savedAnnotations);
      EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
      EXPECT_EQ(second_reader::popplerPageCount(file.string()), 2);
    } else {
      EXPECT_EQ(saved["_success"], false);
      EXPECT_EQ(saved.value("_errorCode", 0), 10) << saved;
      EXPECT_EQ(saved.value("_error", ""), "the file was changed by another program since it was opened");
      EXPECT_EQ(fileBytes(file), before);
      const Json savedAs = post(connection, {{"_name", "/Document.Save"}, {"url", elsewhere.string()}});
      if (c.writtenElsewhere) {
        EXPECT_EQ(savedAs["_success"], true) << savedAs;
        EXPECT_EQ(pageWidths(elsewhere), (std::vector<double>{600, 500}));
        EXPECT_EQ(annotationsOnFirstPage(elsewhere), 1);
        EXPECT_EQ(second_reader::qpdfProblems(elsewhere.string()), "");
        EXPECT_EQ(second_reader::popplerPageCount(elsewhere.string()), 2);
        EXPECT_NE(second_reader::popplerText(elsewhere.string(), 2).find("Original"), std::string::npos);
        EXPECT_NE(second_reader::ghostscriptText(elsewhere.string(), 2).find("Original"), std::string::npos);
        EXPECT_EQ(fileBytes(file), before);
      } else {
        // Save As, or pages taken out into a file of their own, would write
        // the same foreign bytes.
        EXPECT_EQ(savedAs.value("_errorCode", 0), 10) << savedAs;
        EXPECT_EQ(post(connection, {{"_name", "/Document.ExtractPages"},
                                    {"entries", {1}},
                                    {"uris", Json::array()},
                                    {"output", elsewhere.string()}})["_success"],
                  false);
        EXPECT_FALSE(fs::exists(elsewhere));
      }
    }
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
    connection.close();
    runUntil([&] { return connection.closedCalls() > 0; });
    EXPECT_EQ(privateCopiesIn(folder_ / ""), 0u);
  }
  // Nothing was left beside the files (and the copies saved elsewhere).
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / ""), {}), 2 + index + 4);
}

TEST_F(DocumentSave, ASecondConnectionKeepsWorkingAfterTheFirstSaved) {
  const auto file = openCopy("pdflatex-4-pages.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  ASSERT_TRUE(second_.openDocument(file));
  ASSERT_EQ(second_.waitForLoad()["_name"], "documentDimensions");
  // A full rewrite (a new password) as well as an incremental save.
  EXPECT_EQ(addNote()["_success"], true);
  EXPECT_EQ(save(file)["_success"], true);
  EXPECT_EQ(post(first_, {{"_name", "/Document.SetPassword"}, {"password", "pw"}})["_success"], true);
  // Save As under a name as long as a file name can be.
  const auto elsewhere = folder_ / (std::string(251, 'e') + ".pdf");
  EXPECT_EQ(save(elsewhere)["_success"], true);
  EXPECT_EQ(first_.messages()[first_.messages().size() - 3]["url"], elsewhere.string());

  second_.send(viewMessage(600, 400, 1, 1, 0, 0));
  EXPECT_TRUE(second_.waitForFrame());
  second_.send({{"_name", "/Find.Start"}, {"text", "the"}, {"caseSensitive", false}, {"contextLength", 20}});
  EXPECT_GT(second_.waitForMessage("/Find.Result").value("index", -1), -1);
}

// A property of an XMP packet as written, from its start tag to its end
// tag; "" when the packet has none.
std::string xmpProperty(const std::string& packet, const std::string& name) {
  const size_t start = packet.find("<" + name + ">");
  const size_t end = packet.find("</" + name + ">", start);
  return start == std::string::npos || end == std::string::npos ? "" : packet.substr(start, end - start);
}

// Readers that prefer a file's XMP packet to its information entries read
// what the entries say: after an incremental save, a full rewrite with a
// password, and one without. The packet stays unfiltered, as an archival
// file must have it.
TEST_F(DocumentSave, TheXmpPacketSaysWhatTheInformationEntriesSay) {
  const auto file = openCopy("crazyones-pdfa.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  ASSERT_NE(second_reader::popplerMetadata(file.string()), "");
  const std::string original = fileBytes(file);
  struct Step {
    const char* what;
    Json entries;
    std::string password;  // the file's from this step on
    // What the packet holds of each property ("" for none).
    std::string title, creator, description, keywords;
  };
  const Step steps[] = {
      {"incremental", {{"Title", "Crazy Ones & Misfits"}, {"Author", "Ann Öberg"}, {"Subject", "<Round pegs>"},
                       {"Keywords", "rebels, 概要"}},
       "", "'x-default'>Crazy Ones &amp; Misfits<", "<rdf:li>Ann Öberg<", "'x-default'>&lt;Round pegs&gt;<",
       "<pdf:Keywords>rebels, 概要"},
      {"rewritten with a password", {{"Title", "Here's to them"}, {"Author", ""}}, "pw",
       "'x-default'>Here&apos;s to them<", "", "'x-default'>&lt;Round pegs&gt;<", "<pdf:Keywords>rebels, 概要"},
      {"rewritten without", {{"Keywords", ""}}, "", "'x-default'>Here&apos;s to them<", "",
       "'x-default'>&lt;Round pegs&gt;<", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(post(first_, {{"_name", "/Document.SetMetaEntries"}, {"entries", step.entries}})["_success"], true);
    if (&step != &steps[0]) {
      EXPECT_EQ(post(first_, {{"_name", "/Document.SetPassword"}, {"password", step.password}})["_success"], true);
    }
    EXPECT_EQ(save(file)["_success"], true);
    EXPECT_EQ(fileBytes(file).compare(0, original.size(), original) == 0, &step == &steps[0]);

    EXPECT_EQ(second_reader::qpdfProblems(file.string(), step.password), "");
    const std::string packet = second_reader::popplerMetadata(file.string(), step.password);
    for (const auto& [name, expected] : {std::pair{"dc:title", step.title}, std::pair{"dc:creator", step.creator},
                                         std::pair{"dc:description", step.description},
                                         std::pair{"pdf:Keywords", step.keywords}}) {
      const std::string found = xmpProperty(packet, name);
      EXPECT_TRUE(expected.empty() ? found.empty() : found.find(expected) != std::string::npos) << name << ": " << found;
    }
    EXPECT_EQ(xmpProperty(packet, "xmp:ModifyDate"), "<xmp:ModifyDate>2000-01-01T00:00:00+00:00");
    // The packet's other parts are as they were.
    EXPECT_NE(packet.find("pdfaid:part='1' pdfaid:conformance='B'/>"), std::string::npos);
    EXPECT_NE(packet.find("<?xpacket end='w'?>"), std::string::npos);
    // The information entries say the same.
    const Json entries = post(first_, {{"_name", "/Document.GetMetaEntries"}, {"keys", {"Title", "Author", "Subject", "Keywords"}}})["entries"];
    for (const char* key : {"Title", "Author", "Subject", "Keywords"}) {
      EXPECT_EQ(second_reader::popplerInfoEntry(file.string(), key, step.password), entries[key]) << key;
    }
    EXPECT_EQ(second_reader::popplerInfoEntry(file.string(), "ModDate", step.password), "D:20000101000000+00'00");
    if (step.password.empty()) {
      const QpdfObjects objects(file);
      const Json metadata = objects.value(objects.root()["/Metadata"]);
      EXPECT_FALSE(metadata.contains("/Filter")) << metadata;
      EXPECT_EQ(metadata["/Type"], "/Metadata");
    }
  }
}

// A file another program encrypted keeps its encryption, and its packet
// follows the entries, encrypted with the rest. A packet stored
// unencrypted in an encrypted file (which MuPDF does not read as such) is
// left as it was, and the save goes ahead.
TEST_F(DocumentSave, AnEncryptedFilesPacketFollowsItsEntries) {
  const auto source = kSamples / "crazyones-pdfa.pdf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no sample PDFs";
  // What poppler reads of a file's packet, through an unencrypted copy by
  // qpdf, which honours a packet stored unencrypted.
  const auto packetOf = [&](const std::filesystem::path& file) {
    const auto plain = folder_ / "plain.pdf";
    second_reader::run({"qpdf", "--password=u", "--decrypt", file.string(), plain.string()});
    return second_reader::popplerMetadata(plain.string());
  };
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool followed;
  };
  for (const Case& c : {Case{"packet-encrypted", {}, true}, Case{"packet-in-clear", {"--cleartext-metadata"}, false}}) {
    SCOPED_TRACE(c.what);
    const auto file = folder_ / (std::string(c.what) + ".pdf");
    std::vector<std::string> encrypt{"qpdf", "--encrypt", "u", "o", "128", "--use-aes=y"};
    encrypt.insert(encrypt.end(), c.options.begin(), c.options.end());
    encrypt.insert(encrypt.end(), {"--", source.string(), file.string()});
    ASSERT_EQ(second_reader::run(encrypt).exitCode, 0);
    const std::string before = packetOf(file);
    ASSERT_NE(xmpProperty(before, "dc:title"), "");

    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file, "u"));
    ASSERT_EQ(connection.waitForLoad()["_name"], "documentDimensions");
    EXPECT_EQ(post(connection, {{"_name", "/Document.SetMetaEntries"}, {"entries", {{"Title", "Misfits"}}}})["_success"], true);
    EXPECT_EQ(post(connection, {{"_name", "/Document.Save"}, {"url", file.string()}})["_success"], true);
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
    connection.close();
    runUntil([&] { return connection.closedCalls() > 0; });

    EXPECT_EQ(second_reader::qpdfProblems(file.string(), "u"), "");
    EXPECT_EQ(second_reader::popplerInfoEntry(file.string(), "Title", "u"), "Misfits");
    EXPECT_EQ(second_reader::popplerPageCount(file.string()), -1);  // still encrypted
    const std::string after = packetOf(file);
    if (c.followed) {
      EXPECT_NE(xmpProperty(after, "dc:title").find("'x-default'>Misfits<"), std::string::npos) << after;
      EXPECT_EQ(xmpProperty(after, "xmp:ModifyDate"), "<xmp:ModifyDate>2000-01-01T00:00:00+00:00");
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(DocumentSave, EveryAnnotationKindSurvivesSaveAndReopen) {
  const auto file = openCopy("annotated_pdf.pdf");
  if (file.empty()) GTEST_SKIP() << "no sample PDFs";
  auto kinds = [&](HostConnection& connection, const Json& dimensions) {
    std::multiset<std::string> found;
    for (const Json& page : dimensions["pageDimensions"]) {
      const Json loaded = connection.waitForReply(
          connection.post({{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", page["id"]}}));
      for (const Json& record : loaded["data"]) found.insert(record["type"].get<std::string>());
    }
    return found;
  };
  Json dimensions = first_.messages().front();
  for (const Json& m : first_.messages()) {
    if (m.value("_name", "") == "documentDimensions") dimensions = m;
  }
  EXPECT_EQ(addNote()["_success"], true);
  const auto before = kinds(first_, dimensions);
  ASSERT_GT(before.size(), 3u);
  EXPECT_EQ(save(folder_ / "saved.pdf")["_success"], true);
  ASSERT_TRUE(second_.openDocument(folder_ / "saved.pdf"));
  EXPECT_EQ(kinds(second_, second_.waitForLoad()), before);
}

}  // namespace
}  // namespace zelk::testing
