/*
 * Wires a paragraph backend to fakes within one virtual loop: the engine sits on the host end of
 * the messenger pair and the channel on the application end, both on connection 3. Tests call load
 * first, which replaces the default backend and runs its init to completion.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "pdf/src/channel.h"
#include "pdf/src/para/para_backend.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_para_host.h"
#include "tests/support/fake_para_service.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra::testing {

// A paragraph backend for block 17 on page 2, talking over a document
// connection to the fake paragraph service.
class ParaFixture : public ::testing::Test {
 protected:
  static constexpr std::int64_t kBlock = 17;
  static constexpr ui::Rect kBlockRect = ui::Rect::fromLTRB(100, 200, 160, 245);

  // The block with `text`, loaded into a fresh backend.
  void load(const std::u16string& text, ui::Rect rect = kBlockRect) {
    service.addBlock(kBlock, rect, text);
    host.setRect(rect);
    backend = std::make_unique<ParaBackend>(host);
    ui::Future<bool> loaded = backend->init();
    loop.runUntilIdle();
    // Completion is tested first, so a pending future's value is not read. A failure returns from
    // load only; the calling test body carries on.
    ASSERT_TRUE(loaded.isCompleted() && loaded.value());
  }

  bool logged(std::string_view text) const {
    for (const std::string& line : log.lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Declaration order matters: each member takes references to earlier ones, and destruction runs
  // in reverse.
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  FakeEngine engine{messengers.host(), 3};
  PDFChannel channel{messengers.application(), 3, "Editor"};
  FakeParaService service{engine};
  FakeParaHost host{channel, kBlock, 2, kBlockRect};
  std::unique_ptr<ParaBackend> backend = std::make_unique<ParaBackend>(host);
  LogCapture log;
};

}  // namespace folivra::testing
