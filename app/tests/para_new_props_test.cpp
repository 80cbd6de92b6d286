/*
 * Checks what getDefaultPropsForNewPara asks of the engine and what it makes of the reply. Each
 * case feeds it annotation attributes built from JSON, lets the fake engine answer a /Style.Ensure
 * request, and compares both the returned props and the request. The reply is queued before the
 * call, because the awaited result depends on it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "pdf/src/para/new_para_props.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/test_elements.h"

namespace folivra {
namespace {

using nlohmann::json;

class NewParaPropsTest : public testing::WithProcessor<testing::EditorFixture> {
 protected:
  NewParaPropsTest() {
    serveFaces({faceEntry("Helvetica", "Helvetica"), faceEntry("Times", "Times-Roman")});
    loadedEditor();
  }
};

TEST_F(NewParaPropsTest, TheAttributesStyleIsRegisteredAndNamedWithTheAlignment) {
  struct Case {
    json props;  // over "T" (text) and "C" (colour)
    json ensureReply;
    json expectedRequest;  // faceName, fontSize, fillColor
    json expectedResult;
  };
  const Case cases[] = {
      {{{"T", {{"face", "Times-Roman"}, {"fontSize", 18}, {"align", "center"}}}, {"C", 0xFF336699u}},
       {{"index", 3}},
       {{"faceName", "Times-Roman"}, {"fontSize", 18}, {"fillColor", 0xFF336699u}},
       {{"beginningStyle", 3}, {"alignment", "center"}}},
      // Without a colour: black; a failed registration gives -1.
      {{{"T", {{"face", "Helvetica"}, {"fontSize", 9}, {"align", "right"}}}},
       {{"_success", false}},
       {{"faceName", "Helvetica"}, {"fontSize", 9}, {"fillColor", 0xFF000000u}},
       {{"beginningStyle", -1}, {"alignment", "right"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props.dump());
    json props = c.props;
    testing::TestAttributes attributes(AnnotationTypes::square(), PropSource(props));
    engine.replyLater("/Style.Ensure", c.ensureReply);
    json result = await(getDefaultPropsForNewPara(*editor, attributes));
    EXPECT_EQ(result, c.expectedResult);
    // Both cases run on the same engine, so the latest request is the one this case caused.
    json request = engine.receivedNamed("/Style.Ensure").back();
    // Only the listed keys are compared, so the request may carry further fields without failing
    // the case.
    for (const auto& [key, value] : c.expectedRequest.items()) EXPECT_EQ(request[key], value) << key;
  }
}

}  // namespace
}  // namespace folivra
