#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/src/viewport.h"
#include "tests/support/editor_fixture.h"

namespace folivra::testing {

// An editor whose viewport is the real one, on the fake engine.
class ViewportFixture : public EditorFixture {
 protected:
  ViewportFixture() {
    services.makeViewport = [this](Editor& made, const std::string& state) {
      auto result = PDFViewport::make(made, state);
      pdfViewport = result.get();
      return result;
    };
  }

  // Lets the last sends arrive before the channel goes.
  ~ViewportFixture() override { loop.runUntilIdle(); }

  // A loaded editor on the pages `layout` lays out, its viewport in `state`.
  PDFViewport& openViewport(const nlohmann::json& layout, const std::string& state = "{}") {
    loop.runUntilIdle();
    editor = makeEditor(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}));
    ui::unawaited(editor->load(state));
    loop.runUntilIdle();
    deliver(layout);
    clearSent();
    return *pdfViewport;
  }

  // The engine's layout of papers of these sizes (document units): slots
  // 10 larger, stacked, or two to a row and centred.
  static nlohmann::json layout(const std::vector<ui::Size>& papers, bool twoUp = false) {
    std::vector<ui::Size> slotSizes;
    for (ui::Size paper : papers) slotSizes.push_back({paper.width + 10, paper.height + 10});
    const std::size_t perRow = twoUp ? 2 : 1;
    double width = 0;
    for (std::size_t row = 0; row < slotSizes.size(); row += perRow) {
      double rowWidth = 0;
      for (std::size_t i = row; i < std::min(row + perRow, slotSizes.size()); ++i) rowWidth += slotSizes[i].width;
      width = std::max(width, rowWidth);
    }
    nlohmann::json pages = nlohmann::json::array();
    double y = 0;
    for (std::size_t row = 0; row < slotSizes.size(); row += perRow) {
      const std::size_t end = std::min(row + perRow, slotSizes.size());
      double rowWidth = 0, rowHeight = 0;
      for (std::size_t i = row; i < end; ++i) {
        rowWidth += slotSizes[i].width;
        rowHeight = std::max(rowHeight, slotSizes[i].height);
      }
      double x = (width - rowWidth) / 2;
      for (std::size_t i = row; i < end; ++i) {
        pages.push_back({{"id", i + 1}, {"x", x}, {"y", y}, {"width", slotSizes[i].width}, {"height", slotSizes[i].height}});
        x += slotSizes[i].width;
      }
      y += rowHeight;
    }
    return {{"_name", "documentDimensions"}, {"documentId", 5}, {"documentDirty", false},
            {"width", width},                {"height", y},     {"pageDimensions", pages}};
  }

  static constexpr ui::Size kPortrait{816, 1056};
  static constexpr ui::Size kLandscape{1056, 816};

  // What the application sent the engine, in order, once it has arrived;
  // the element stores that pages coming into view load are left out.
  std::vector<nlohmann::json> sent() {
    loop.runUntilIdle();
    std::vector<nlohmann::json> messages;
    for (const nlohmann::json& message : engine.received())
      if (message.value("_name", "") != "/Load") messages.push_back(message);
    return messages;
  }
  std::vector<nlohmann::json> sentNamed(std::string_view name) {
    loop.runUntilIdle();
    return engine.receivedNamed(name);
  }
  std::vector<std::string> sentNames() {
    std::vector<std::string> names;
    for (const auto& message : sent()) names.push_back(message["_name"].get<std::string>());
    return names;
  }
  void clearSent() {
    loop.runUntilIdle();
    engine.clearReceived();
  }

  void frame(double zoom, double x, double y, nlohmann::json extra = {{"spaceLeft", 0.0}, {"spaceTop", 0.0}}) {
    engine.sendFrame({{"pixelRatio", 1.0}, {"zoom", zoom}, {"x", x}, {"y", y}, {"extra", std::move(extra)}});
    loop.runUntilIdle();
  }

  PDFViewport* pdfViewport = nullptr;
};

}  // namespace folivra::testing
