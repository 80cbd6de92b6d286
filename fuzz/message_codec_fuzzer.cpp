// The application's message codec on outside bytes: decoding never throws
// or crashes, plain or framed, and whatever decodes encodes back to a
// message that decodes to the same map.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/logger.h"
#include "base/src/native_message.h"

namespace {

using folivra::MessageBytes;
using folivra::NativeMessagePtr;
namespace codec = folivra::NativeMessageCodec;

void checkRoundTrip(const NativeMessagePtr& message) {
  if (message->isEmpty()) return;
  const MessageBytes bytes = codec::encodeMessage(*message);
  const NativeMessagePtr again = codec::decodeMessage(std::span<const std::uint8_t>(bytes));
  if (again->isEmpty() || again->map() != message->map()) std::abort();
  (void)folivra::readsAsSuccess(*message);
  (void)message->toString();
}

}  // namespace

// Every refused input is reported; printing each report would make the
// target measure the terminal.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folivra::Logger::setSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  checkRoundTrip(codec::decodeMessage(input));

  // Framed: the first four input bytes are the declared JSON length, which
  // may run past the end; the rest is the JSON and its binary tail.
  if (size >= 4) {
    std::vector<std::uint8_t> framed = {0xFA, 0xFB, 0, 0};
    framed.insert(framed.end(), data, data + size);
    checkRoundTrip(codec::decodeMessage(std::span<const std::uint8_t>(framed)));
  }
  return 0;
}
