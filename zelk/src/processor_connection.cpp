/*
 * Turns named messages into one-off work on PDF files, background tasks and calls to the font
 * registry. handle() picks a method by the message's name; that method checks the body's fields
 * first, then does its work and ends in reply() or fail(), except that a cancellation is not
 * answered. The file requests open or build a PdfFile for themselves and let it go on return, so
 * no document carries over from one request to the next. What does last between messages is
 * tasks_, which startTask() fills and cancelTask() looks into, and the process-wide FontRegistry.
 */
#include "processor_connection.h"

#include "batch_tasks.h"
#include "document_writer.h"
#include "engine.h"
#include "font_faces.h"
#include "new_document.h"
#include "pdf_file.h"

namespace zelk {

// A message addressed to a handler is refused before its name is looked at, even if the name is a
// known one. Names must match exactly, and what matches none falls through to the last fail(), so
// a sender waiting for an answer gets one.
void ProcessorConnection::handle(const Message& message) {
  if (!message.handler.empty()) return fail(message, kUnknownMessage, "unknown handler: " + message.handler);
  if (message.name == "/GetProperties") return getProperties(message);
  if (message.name == "/VerifyPassword") return verifyPassword(message);
  if (message.name == "/NewDocument") return newDocument(message);
  if (message.name == "/SetPassword") return setPassword(message);
  if (message.name == "/Task.Start") return startTask(message);
  if (message.name == "/Task.Cancel") return cancelTask(message);
  if (message.name == "/IsAvailableFacesInited") return reply(message, {{"inited", FontRegistry::instance().inited()}});
  if (message.name == "/InitAvailableFaces") return initFaces(message);
  if (message.name == "/LoadAvailableFaces") return loadFaces(message);
  fail(message, kUnknownMessage, "unknown message: " + message.name);
}

void ProcessorConnection::getProperties(const Message& message) {
  const auto url = textField(message.body, "url");
  const auto names = message.body.find("properties");
  if (!url || names == message.body.end() || !names->is_array()) {
    return fail(message, kMalformed, "\"url\" and \"properties\" are required");
  }
  OpenError error;
  auto file = PdfFile::open(pathFromUrl(*url), error);
  if (!file) return fail(message, static_cast<int>(error.code), error.text);
  // Held until the method returns, since needsPassword(), authenticate() and pageCount() all
  // require it.
  auto lock = file->lock();
  // "encrypted" means "cannot be opened without a password", so it is
  // answered before the password is tried.
  const bool encrypted = file->needsPassword();
  // The password is tried only on an encrypted file; a missing one counts as "". Failure is only
  // remembered here, because "encrypted" can still be answered: asking for just that property of a
  // protected file gives true without any password, while asking for "pages" as well fails the
  // whole request.
  const bool opened = !encrypted || file->authenticate(textField(message.body, "password").value_or(""));
  // Starts as an object, not null, so an empty property list, or one of unknown names, which are
  // skipped, is answered with {}.
  Json data = Json::object();
  for (const auto& name : *names) {
    if (name == "encrypted") {
      data["encrypted"] = encrypted;
    } else if (name == "pages") {
      if (!opened) return fail(message, kWrongPassword, "wrong password");
      const int pages = file->pageCount();
      // Only -1, an unreadable tree, is a failure; a count of 0 is reported as it is.
      if (pages < 0) return fail(message, kNotPdf, "the page tree cannot be read");
      data["pages"] = pages;
    }
  }
  reply(message, {{"data", std::move(data)}});
}

void ProcessorConnection::verifyPassword(const Message& message) {
  const auto url = textField(message.body, "url");
  if (!url) return fail(message, kMalformed, "\"url\" is required");
  OpenError error;
  // The error's code tells a wrong password (4) from a file that could not be read (2) or is not a
  // PDF (3).
  auto file = openWithPassword(pathFromUrl(*url), textField(message.body, "password").value_or(""), error);
  if (!file) return fail(message, static_cast<int>(error.code), error.text);
  reply(message);
}

void ProcessorConnection::newDocument(const Message& message) {
  const auto input = message.body.find("input");
  const auto output = textField(message.body, "output");
  if (input == message.body.end() || !input->is_array() || !output || output->empty()) {
    return fail(message, kMalformed, "\"input\" and \"output\" are required");
  }
  // An empty array is well formed, so it gets its own code instead of kMalformed.
  if (input->empty()) return fail(message, kNotPdf, "no input items");
  OpenError error;
  auto file = buildNewDocument(*input, error);
  if (!file) return fail(message, static_cast<int>(error.code), error.text);
  WriteRequest request;
  request.target = pathFromUrl(*output);
  request.modDate = saveDate(Engine::instance().testing());
  WriteOutcome outcome;
  {
    auto lock = file->lock();
    outcome = writeDocument(*file, request);
  }
  if (!outcome.ok()) return fail(message, outcome.code, outcome.error);
  reply(message);
}

void ProcessorConnection::setPassword(const Message& message) {
  const auto url = textField(message.body, "url");
  const auto newPassword = textField(message.body, "newPassword");
  const auto output = textField(message.body, "output");
  // "newPassword" has to be present but may be empty, unlike "output".
  if (!url || !newPassword || !output || output->empty()) {
    return fail(message, kMalformed, "\"url\", \"newPassword\" and \"output\" are required");
  }
  OpenError error;
  auto file = openWithPassword(pathFromUrl(*url), textField(message.body, "password").value_or(""), error);
  if (!file) return fail(message, static_cast<int>(error.code), error.text);
  {
    // A file whose pages are lost is damaged beyond repair: a copy of it
    // would hold nothing of the document.
    auto lock = file->lock();
    if (file->pageCount() <= 0) return fail(message, kNotPdf, "the file has no readable page");
  }
  WriteRequest request;
  request.target = pathFromUrl(*output);
  request.newPassword = *newPassword;  // "" writes the copy unprotected
  request.password = textField(message.body, "password").value_or("");
  // An incremental save would begin with the original bytes, still under the old protection;
  // changing the password means writing every object anew.
  request.fullRewrite = true;
  request.modDate = saveDate(Engine::instance().testing());
  WriteOutcome outcome;
  {
    auto lock = file->lock();
    outcome = writeDocument(*file, request);
  }
  if (!outcome.ok()) return fail(message, outcome.code, outcome.error);
  reply(message);
}

void ProcessorConnection::startTask(const Message& message) {
  TaskRefusal refusal;
  auto task = prepareTask(message.body, refusal);
  if (!task) return fail(message, refusal.code, refusal.error);
  // create() only registers the work under an id, 0 meaning refused; nothing runs until launch().
  const int64_t id = tasks_.create(std::move(task->work), task->output);
  if (id == 0) return fail(message, kWrongState, "the connection is closing");
  // The application learns the id from the reply: no event may come first.
  reply(message, {{"taskId", id}});
  tasks_.launch(id);
}

// Sent, so never answered; unknown and ended tasks are ignored.
void ProcessorConnection::cancelTask(const Message& message) {
  const auto id = message.body.find("taskId");
  // A missing or non-integer id is dropped silently too, and the type check keeps get() from
  // throwing.
  if (id != message.body.end() && id->is_number_integer()) tasks_.cancel(id->get<int64_t>());
}

void ProcessorConnection::initFaces(const Message& message) {
  const auto families = message.body.find("families");
  if (families == message.body.end() || !families->is_array()) return fail(message, kMalformed, "\"families\" is required");
  std::vector<std::string> names;
  for (const Json& family : *families) {
    // The names are all checked before init() is called, so a list such as ["Arial", 5] is refused
    // with the registry untouched.
    if (!family.is_string()) return fail(message, kMalformed, "family names are texts");
    names.push_back(family.get<std::string>());
  }
  FontRegistry::instance().init(names);
  reply(message);
}

// Reports what the registry holds at this moment without asking inited(); no faces gives an empty
// array, not a failure.
void ProcessorConnection::loadFaces(const Message& message) {
  Json faces = Json::array();
  for (const FontFace& face : FontRegistry::instance().faces()) {
    faces.push_back({{"family", face.family}, {"name", face.name}, {"bold", face.bold}, {"italic", face.italic}});
  }
  reply(message, {{"faces", std::move(faces)}});
}

}  // namespace zelk
