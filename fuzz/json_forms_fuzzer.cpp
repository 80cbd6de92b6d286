// The application's readers of JSON and date forms that arrive from outside
// (messages, saved tabs, file attributes): none throws or crashes on any
// text, and their documented bounds hold.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/src/datetime.h"
#include "base/src/geometry_json.h"
#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/native_message.h"
#include "pdf/src/viewport_frame.h"
#include "pdf/src/viewport_state.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void readForms(const nlohmann::json& value) {
  (void)folivra::rectFromJson(value);
  (void)folivra::offsetFromJson(value);
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      (void)folivra::jsonGet<double>(value, key, 0.0);
      (void)folivra::jsonGet<std::int64_t>(value, key, 0);
      (void)folivra::jsonGet<bool>(value, key, false);
      (void)folivra::jsonGet<std::string>(value, key, "");
      (void)folivra::jsonGet<ui::Offset>(value, key, ui::Offset());
      (void)folivra::rectFromJson(item);
    }
    const folivra::NativeMessage message(value);
    if (const auto frame = folivra::ViewportFrame::decode(message)) {
      require(std::isfinite(frame->zoom));
      (void)frame->toString();
    }
  }
  const folivra::ViewportState state = folivra::ViewportState::fromJSON(value);
  require(state.zoom >= 0.1 && state.zoom <= 10);
  require(state.position.dx >= -1000 && state.position.dx <= 1000);
  require(state.position.dy >= -1000 && state.position.dy <= 1000000);
}

}  // namespace

// Every refused input is reported; printing each report would make the
// target measure the terminal.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folivra::Logger::setSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto date = folivra::tryParsePDFDate(text)) {
    require(date->year >= 0 && date->year <= 9999);
    require(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
  }
  const nlohmann::json object = folivra::jsonDecodeObject(text);
  readForms(object);
  if (const auto any = folivra::jsonDecode(text)) readForms(*any);
  return 0;
}
