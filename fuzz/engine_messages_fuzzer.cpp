// The engine's message intake: requests built from the protocol's names and
// keys with values of every JSON type, sent to a document connection on a
// small sample and to the processor connection. Each posted request must get
// exactly one reply, with its "_to" and an explicit boolean "_success"; a
// sent message gets none. The input's tail also goes to the engine's own
// message parser and URL reader as raw text.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine_host.h"
#include "wire.h"

namespace {

#include "protocol_words.inc"

using fuzz::Json;

void require(bool condition) {
  if (!condition) std::abort();
}

template <class T, std::size_t N>
const char* pick(FuzzedDataProvider& in, const T (&words)[N]) {
  return words[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// Files the engine writes ("/Export", "/Thumb.Load", saving, tasks) stay in
// one folder of this process: a request never names a path of the input's
// choosing.
const std::string& outputFolder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / ("fuzz-engine-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

bool namesAPath(const std::string& key) {
  for (const char* part : {"path", "Path", "url", "output", "input", "folder"}) {
    if (key.find(part) != std::string::npos) return true;
  }
  return false;
}

template <class J>
bool isConfined(const J& value) {
  return value.is_string() && value.template get<std::string>().starts_with(outputFolder() + "/out.");
}

// Forces every path key at any depth into the output folder, so that nested
// objects ("input", "entries") and raw text that happens to parse cannot
// name a file elsewhere either.
template <class J>
void confinePaths(J& value) {
  if (value.is_array()) {
    for (J& item : value) confinePaths(item);
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (namesAPath(it.key()) && !isConfined(it.value())) {
        it.value() = outputFolder() + "/out.pdf";
      } else {
        confinePaths(it.value());
      }
    }
  }
}

// The document is a fresh copy in the output folder for each input: a save
// without a "url" writes back to the document's own file, which must never
// be the shared sample, and an earlier input's save must not change what a
// later one opens.
std::string freshDocument() {
  const std::string copy = outputFolder() + "/document.pdf";
  std::filesystem::copy_file(FUZZ_SAMPLE_PDF, copy, std::filesystem::copy_options::overwrite_existing);
  // The samples are read-only; the copy must take saves and the next copy.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return copy;
}

Json value(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange(0, depth > 2 ? 6 : 8)) {
    case 0: return nullptr;
    case 1: return in.ConsumeBool();
    case 2: return in.ConsumeIntegralInRange<std::int64_t>(-3, 40);
    case 3: return in.ConsumeIntegral<std::int64_t>();
    case 4: {
      const double d = in.ConsumeFloatingPoint<double>();
      return std::isfinite(d) ? Json(d) : Json(0.5);
    }
    case 5: return pick(in, kMessageKeys);
    case 6: return in.ConsumeRandomLengthString(64);
    case 7: {
      Json list = Json::array();
      const int n = in.ConsumeIntegralInRange(0, 5);
      for (int i = 0; i < n; ++i) list.push_back(value(in, depth + 1));
      return list;
    }
    default: {
      Json object = Json::object();
      const int n = in.ConsumeIntegralInRange(0, 4);
      for (int i = 0; i < n; ++i) object[pick(in, kMessageKeys)] = value(in, depth + 1);
      return object;
    }
  }
}

Json request(FuzzedDataProvider& in) {
  Json message = {{"_name", pick(in, kMessageNames)}};
  if (in.ConsumeBool()) {
    static constexpr const char* kHandlers[] = {"ANNOTATION", "CONTENT", "OUTLINE", "STYLE", "PASTE", "NONE", ""};
    message["_handler"] = pick(in, kHandlers);
  }
  const int keys = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < keys; ++i) {
    const std::string key = pick(in, kMessageKeys);
    if (key.starts_with("_")) continue;
    message[key] = namesAPath(key) ? Json(outputFolder() + "/out." + (in.ConsumeBool() ? "png" : "pdf"))
                                   : value(in, 0);
  }
  confinePaths(message);
  return message;
}

// Sends or posts each request; a posted one is waited for, so that a missing
// reply hangs here and libFuzzer reports it.
// On the processor connection only "/Task.Cancel" is sent.
bool isSent(const std::string& name, bool processor) {
  return processor ? name == "/Task.Cancel" : zelk::isSentMessage(name);
}

void play(fuzz::EngineConnection& c, FuzzedDataProvider& in, int count, bool processor,
          std::vector<std::int64_t>& posted) {
  for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
    Json message = request(in);
    if (isSent(message["_name"].get<std::string>(), processor)) {
      c.send(message);
      continue;
    }
    const std::int64_t id = c.post(std::move(message));
    const Json& reply = c.replyTo(id);
    require(reply.contains("_success") && reply["_success"].is_boolean());
    posted.push_back(id);
  }
}

void requireOneReplyEach(const fuzz::EngineConnection& c, const std::vector<std::int64_t>& posted) {
  std::map<std::int64_t, int> replies;
  for (const Json& m : c.messages()) {
    require(m.is_object());
    const auto to = m.find("_to");
    if (to != m.end() && to->is_number_integer()) ++replies[to->get<std::int64_t>()];
  }
  for (const std::int64_t id : posted) require(replies[id] == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int documentRequests = in.ConsumeIntegralInRange(0, 8);
  const int processorRequests = in.ConsumeIntegralInRange(0, 3);
  {
    fuzz::EngineConnection document(0, fuzz::documentParams(freshDocument()));
    require(document.isOpen());
    document.waitFor("documentDimensions");
    document.send({{"_name", "/DidChangeView"}, {"target", ""}, {"zoom", 0.2}, {"pixelRatio", 1.0},
                   {"width", 120}, {"height", 160}, {"x", 0}, {"y", 0}});
    std::vector<std::int64_t> posted;
    play(document, in, documentRequests, false, posted);
    const std::int64_t last = document.post({{"_name", "/Selection.IsEmpty"}});
    document.replyTo(last);
    requireOneReplyEach(document, posted);
  }
  {
    fuzz::EngineConnection processor(1, Json::object());
    require(processor.isOpen());
    std::vector<std::int64_t> posted;
    play(processor, in, processorRequests, true, posted);
    requireOneReplyEach(processor, posted);
    // The rest as raw bytes: malformed UTF-8 and JSON reach the intake. A
    // "/Close" among them would leave the closing "/Close" unanswered.
    const std::string rest = in.ConsumeRemainingBytesAsString();
    // Text that parses as a message goes out with its paths confined.
    const auto parsed = zelk::Message::parse(rest);
    if (!parsed) {
      processor.sendBytes(rest);
    } else if (parsed->name != "/Close") {
      require(parsed->body.is_object());
      auto body = parsed->body;
      confinePaths(body);
      if (body == parsed->body) {
        processor.sendBytes(rest);
      } else {
        processor.sendBytes(body.dump(-1, ' ', false, Json::error_handler_t::replace));
      }
    }
    (void)zelk::pathFromUrl(rest);
  }
  return 0;
}
