/*
 * Runs a table of addresses through openURL and compares what reaches the opener with what should.
 * A test opener collects the addresses instead of launching them, and one log capture spans the
 * whole table, because the reasons for refusals are looked up only after the loop.
 */
#include <gtest/gtest.h>

#include "base/src/open_url.h"
#include "tests/support/log_capture.h"

namespace folivra {
namespace {

TEST(OpenURL, OpensWebAndMailAddressesAndTagsTheProductsSite) {
  struct Case {
    std::string text;
    std::string opened;  // empty: refused
  };
  // The tag joins an existing query with "&" and goes before the fragment, so "?x=1#top" becomes
  // "?x=1&from=Folivra-windows#top", while an empty query gets no "&". Mail parameter names are
  // decoded repeatedly before they are judged: "att%2561ch" becomes "att%61ch" and then "attach",
  // so it is dropped.
  std::vector<Case> cases = {
      {"  https://example.org/a b  ", ""},  // a blank inside is no address
      {"  https://example.org/path  ", "https://example.org/path"},
      {"HTTP://Example.org", "HTTP://Example.org"},
      {"https://folivra.app/help", "https://folivra.app/help?from=Folivra-windows"},
      {"https://docs.FOLIVRA.app/a?x=1#top", "https://docs.FOLIVRA.app/a?x=1&from=Folivra-windows#top"},
      {"https://folivra.app/?", "https://folivra.app/?from=Folivra-windows"},
      {"https://user@folivra.app:8443/", "https://user@folivra.app:8443/?from=Folivra-windows"},
      // The domain elsewhere in the address does not make it the product's site.
      {"https://example.org/?next=folivra.app", "https://example.org/?next=folivra.app"},
      {"https://folivra.app.example.org/", "https://folivra.app.example.org/"},
      {"https://notfolivra.app/", "https://notfolivra.app/"},
      {"mailto:help@folivra.app", "mailto:help@folivra.app"},
      // Parameters that would make a mail program take in a local file go;
      // the others stay in their order.
      {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
      {"mailto:a@example.org?subject=Hi&ATTACHMENT=%2Fetc%2Fpasswd&body=x", "mailto:a@example.org?subject=Hi&body=x"},
      {"mailto:a@example.org?att%61ch=/etc/passwd&cc=b@example.org", "mailto:a@example.org?cc=b@example.org"},
      {"mailto:a@example.org?attachments=a&attach&insert=/etc/passwd&to=c@example.org",
       "mailto:a@example.org?to=c@example.org"},
      {"mailto:a@example.org?%zz=1&subject=attach", "mailto:a@example.org?subject=attach"},
      // Names as a web page escapes them, or encoded twice.
      {"mailto:a@example.org?subject=x&amp;attach=/etc/passwd", "mailto:a@example.org?subject=x"},
      {"mailto:a@example.org?subject=x&AMP;amp;Attachment=/etc/passwd", "mailto:a@example.org?subject=x"},
      {"mailto:a@example.org?subject=x&#38;attach=a&#x26;insert=b", "mailto:a@example.org?subject=x"},
      {"mailto:a@example.org?%61mp;att%61ch=a&att%2561ch=b&%2541TTACH=c", "mailto:a@example.org"},
      {"mailto:a@example.org?subject=x&amp;body=y", "mailto:a@example.org?subject=x&amp;body=y"},
      {"mailto:a@example.org?subject=x&&body=y", "mailto:a@example.org?subject=x&body=y"},
      {"ftp://example.org/file", ""},
      {"file:///etc/passwd", ""},
      {"example.org/path", ""},
      {"   ", ""},
  };
  std::vector<std::string> opened;
  setURLOpenerForTesting([&](const std::string& address) { opened.push_back(address); });
  testing::LogCapture log;
  for (const Case& c : cases) {
    // Without this, an address opened in an earlier case would make a refused one look opened.
    opened.clear();
    openURL(c.text);
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty()) << c.text;
    } else {
      // Comparing the whole list also checks that the address was opened exactly once.
      EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << c.text;
    }
  }
  // The opener holds a reference to the local `opened`, so it has to be taken out before the test
  // returns.
  setURLOpenerForTesting(nullptr);

  // Looks for a part of any captured line, so whatever else the line contains doesn't matter.
  auto logged = [&](const std::string& text) {
    for (const std::string& line : log.lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  // Comes from the text of blanks only, which is empty once trimmed.
  EXPECT_TRUE(logged("[openURL] 空 URL,忽略"));
  EXPECT_TRUE(logged("[openURL] 无法解析的 URL,忽略: example.org/path"));
  EXPECT_TRUE(logged("[openURL] 不放行的 scheme,忽略: ftp"));
}

}  // namespace
}  // namespace folivra
