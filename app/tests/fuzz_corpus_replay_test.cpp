// The message and JSON inputs the fuzzers start from, and every input they
// found, replayed through the same readers: none throws, a decoded message
// encodes back to the same map, and the stored viewport stays in bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/datetime.h"
#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/native_message.h"
#include "pdf/src/viewport_frame.h"
#include "pdf/src/viewport_state.h"
#include "test_paths.h"

namespace folivra {
namespace {

// Reads the regular files directly in the folder, not those in subfolders. The paths are sorted
// because a directory is listed in no fixed order, and a failure should come at the same place
// each run. A missing folder throws.
std::vector<std::vector<std::uint8_t>> corpus(const std::string& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(test_paths::sourceDir()) + "/fuzz/corpus/" + folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::vector<std::uint8_t>> inputs;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

TEST(FuzzCorpusReplay, MessagesDecodeAndEncodeBackUnchanged) {
  const auto inputs = corpus("messages");
  // With no inputs the loop would pass without checking anything.
  ASSERT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    // The same input behind a four-byte header, so each one is decoded both bare and framed.
    std::vector<std::uint8_t> framed = {0xFA, 0xFB, 0, 0};
    framed.insert(framed.end(), input.begin(), input.end());
    for (const auto& bytes : {input, framed}) {
      const NativeMessagePtr message = NativeMessageCodec::decodeMessage(std::span<const std::uint8_t>(bytes));
      // Nothing was decoded, so there is nothing to encode; that decoding did not throw is the
      // whole check here.
      if (message->isEmpty()) continue;
      const MessageBytes encoded = NativeMessageCodec::encodeMessage(*message);
      const NativeMessagePtr again = NativeMessageCodec::decodeMessage(std::span<const std::uint8_t>(encoded));
      ASSERT_FALSE(again->isEmpty());
      // Maps are compared, not bytes: a found input may spell the same map differently from the
      // encoder.
      EXPECT_EQ(again->map(), message->map());
    }
  }
}

TEST(FuzzCorpusReplay, JsonFormsReadWithinTheirBounds) {
  const auto inputs = corpus("json");
  ASSERT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    if (const auto date = tryParsePDFDate(text)) {
      EXPECT_GE(date->year, 0);
      EXPECT_LE(date->year, 9999);
    }
    // Text that does not parse becomes null, so the readers below are also tried on null.
    const nlohmann::json value = jsonDecode(text).value_or(nullptr);
    (void)rectFromJson(value);
    (void)offsetFromJson(value);
    if (value.is_object()) (void)ViewportFrame::decode(NativeMessage(value));
    const ViewportState state = ViewportState::fromJSON(value);
    // Holds for whatever was read, null and wrong types included: the zoom stays from 0.1 to 10.
    EXPECT_GE(state.zoom, 0.1);
    EXPECT_LE(state.zoom, 10);
  }
}

}  // namespace
}  // namespace folivra
