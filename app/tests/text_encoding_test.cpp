/*
 * Checks the Base64 encoder and the HTML escaper against fixed strings.
 */
#include "base/src/text_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace folivra {
namespace {

TEST(Base64Encode, PadsToWholeGroups) {
  struct Case { std::string bytes; const char* encoded; };
  // The last case passes its length because the bytes contain a zero, where a C string would end.
  for (const auto& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"<svg/>", "PHN2Zy8+"}, Case{std::string("\xff\x00\xfe", 3), "/wD+"}}) {
    EXPECT_EQ(base64Encode(c.bytes), c.encoded) << c.encoded;
  }
}

// The ampersand of an entity such as &lt; must not be escaped a second time, and text outside
// ASCII passes unchanged.
TEST(EscapeHTML, LeavesNoMarkup) {
  EXPECT_EQ(escapeHTML(R"(<b class="x">Tom & Jerry's</b> 年)"),
            "&lt;b class=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt; 年");
}

}  // namespace
}  // namespace folivra
