/*
 * Checks the JSON, geometry and text helpers, largely with tables of inputs and expected results.
 * Reading is lenient: a wrong shape gives a default, and text that does not parse or a NaN
 * coordinate also leaves a report in the log. Writing is strict and throws on values JSON cannot
 * hold. Where logging matters, a LogCapture is created before the calls, so that a test can check
 * the result together with what was reported, or that nothing was.
 */
#include "base/src/json_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/point_transform.h"
#include "base/src/text_util.h"
#include "tests/support/log_capture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::LogCapture;
// JSON text cannot spell NaN, so tests that need it inside JSON build the value in memory instead
// of parsing it. NaN also compares unequal to itself, hence the checks by text, zero result or
// exception.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RectFromJson, ReadsFourNumbersAndGivesZeroForAnythingElse) {
  struct Case { const char* json; ui::Rect expected; };
  const Case cases[] = {
      {"[1, 2, 3, 4]", {1, 2, 3, 4}},
      {"[1.5, 2, 3, 4, 99]", {1.5, 2, 3, 4}},
      {"[5, 6, 1, 2]", {5, 6, 1, 2}},  // kept unordered
      {"[1, 2, 3]", {}},
      {"[1, 2, \"3\", 4]", {}},
      {"[1, 2, null, 4]", {}},
      {"\"1,2,3,4\"", {}},
      {"{\"left\": 1}", {}},
      {"null", {}},
  };
  LogCapture log;
  for (const auto& c : cases) EXPECT_EQ(rectFromJson(json::parse(c.json)), c.expected) << c.json;
  // A wrong shape is an ordinary case and stays silent; the next test shows that a NaN side is
  // reported.
  EXPECT_TRUE(log.reports().empty());
}

TEST(RectFromJson, ReportsANaNSideAndGivesZero) {
  LogCapture log;
  EXPECT_EQ(rectFromJson(json::array({1.0, kNaN, 3.0, 4.0})), ui::Rect{});
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_TRUE(log.reports()[0].text.starts_with("rect: ")) << log.reports()[0].text;
}

TEST(RectToJson, WritesFloatsAndRefusesNaN) {
  // Whole numbers are written with a fraction too, so 0 comes out as 0.0 and readers see a float
  // on each side.
  EXPECT_EQ(rectToJson({}).dump(), "[0.0,0.0,0.0,0.0]");
  EXPECT_EQ(rectToJson({1, 2.5, 3, 4}), json::parse("[1.0, 2.5, 3.0, 4.0]"));
  EXPECT_THROW(rectToJson({0, 0, 0, kNaN}), RectHasNaNError);
}

TEST(OffsetJson, ReadsTwoNumbersAndRefusesNaN) {
  LogCapture log;
  // Extra elements are ignored, as with rectangles: of 5, 6 and 7 the first two are taken. Too few
  // elements, or a boolean among them, give zero without a report.
  EXPECT_EQ(offsetFromJson(json::parse("[5, 6, 7]")), (ui::Offset{5, 6}));
  EXPECT_EQ(offsetFromJson(json::parse("[5]")), ui::Offset{});
  EXPECT_EQ(offsetFromJson(json::parse("[5, true]")), ui::Offset{});
  EXPECT_TRUE(log.reports().empty());

  EXPECT_EQ(offsetFromJson(json::array({kNaN, 1.0})), ui::Offset{});
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "x: NaN, y: 1");

  EXPECT_EQ(offsetToJson({1, 2}).dump(), "[1.0,2.0]");
  EXPECT_THROW(offsetToJson({kNaN, 2}), PointHasNaNError);
}

// The amount is applied at both ends: top goes from 2 to 0 and bottom from 4 to 6, so the height
// grows by 4 while left and right stay.
TEST(InflateV, GrowsOnlyVertically) { EXPECT_EQ(inflateV({1, 2, 3, 4}, 2), (ui::Rect{1, 0, 3, 6})); }

TEST(JsonDouble, AcceptsOnlyNumbers) {
  EXPECT_EQ(jsonDouble(json(2)), 2.0);
  EXPECT_EQ(jsonDouble(json(2.5)), 2.5);
  EXPECT_EQ(jsonDouble(json(3u)), 3.0);
  // A number in quotes is not converted, and true does not count as 1.
  for (const char* text : {"\"2\"", "true", "null", "[1]", "{}"}) {
    EXPECT_EQ(jsonDouble(json::parse(text)), std::nullopt) << text;
  }
}

TEST(JsonDecode, GivesNoneForBlankSilentlyAndForBrokenTextWithAReport) {
  LogCapture log;
  EXPECT_EQ(jsonDecode("   "), std::nullopt);
  EXPECT_EQ(jsonDecode(""), std::nullopt);
  EXPECT_TRUE(log.reports().empty());
  EXPECT_EQ(jsonDecode("{"), std::nullopt);
  EXPECT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(jsonDecode(" [1, {\"a\": null}] "), json::parse("[1, {\"a\": null}]"));
}

TEST(JsonDecodeObject, GivesAnEmptyObjectForNonObjects) {
  LogCapture log;
  // Valid JSON of the wrong kind is reported here as well as broken text, which makes two reports
  // for the two calls.
  EXPECT_EQ(jsonDecodeObject("[1]"), json::object());
  EXPECT_EQ(jsonDecodeObject("not json"), json::object());
  EXPECT_EQ(log.reports().size(), 2u);
  EXPECT_EQ(jsonDecodeObject("{\"a\": 1}"), json({{"a", 1}}));
}

TEST(JsonEncode, RefusesWhatJsonCannotHoldAfterAWarningWithoutPasswords) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    json value;
    // The piece of the warning that must be visible: either the masked password or the value that
    // caused the refusal, even when it lies deep inside.
    const char* shown;  // in the warning
  };
  const std::vector<Case> cases = {
      {"text that is not UTF-8", {{"password", "s3cret"}, {"text", "\xff"}}, "password: ********"},
      {"NaN", {{"_name", "viewport"}, {"zoom", kNaN}}, "zoom: NaN"},
      {"infinity deep inside", {{"rect", {1.0, {{"x", kInfinity}}}}, {"newPassword", "s3cret"}}, "x: Infinity"},
      {"minus infinity", json::array({-kInfinity}), "-Infinity"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row lets the test insist on exactly one line. That line must not
    // contain the password, whether its key is password or newPassword.
    LogCapture log;
    EXPECT_THROW(jsonEncode(c.value), json::exception) << c.what;
    ASSERT_EQ(log.lines().size(), 1u) << c.what;
    const std::string& line = log.lines()[0];
    EXPECT_NE(line.find("value: "), std::string::npos) << line;
    EXPECT_NE(line.find(c.shown), std::string::npos) << line;
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
  LogCapture log;
  // The value 1e308 is huge but still finite, so it passes where infinity is refused, and an
  // accepted value leaves the log empty.
  EXPECT_EQ(jsonEncode(json({{"a", "b"}, {"big", 1e308}, {"n", -0.5}})), R"({"a":"b","big":1e+308,"n":-0.5})");
  EXPECT_TRUE(log.lines().empty());
}

TEST(ParseJson, RefusesTextsNestedDeeperThanTheLimit) {
  // Repeats the opening text depth times and then the closing text as often. With the object form
  // each repeat opens two levels, so 20000 repeats nest 40000 deep.
  auto nested = [](int depth, const std::string& open = "[", const std::string& close = "]") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The limit itself is still allowed; one level more is refused below.
  EXPECT_EQ(parseJson(nested(kMaxJsonDepth)).size(), 1u);
  // Brackets inside texts, escaped quotes among them, are no nesting.
  const std::string inText = "[\"" + nested(kMaxJsonDepth + 1) + "\\\"[\"]";
  // The text holds the nested brackets, twice kMaxJsonDepth + 1 characters, plus the unescaped
  // quote and one more bracket, which gives the 2 at the end. A scan that took the escaped quote
  // for the end of the text would miscount from there.
  EXPECT_EQ(parseJson(inText)[0].get<std::string>().size(), 2u * (kMaxJsonDepth + 1) + 2);
  // The depth just past the limit checks the boundary, the far deeper ones that such input ends in
  // an ordinary exception.
  for (const std::string& text : {nested(kMaxJsonDepth + 1), nested(20000), nested(20000, "{\"a\":[", "]}")}) {
    EXPECT_ANY_THROW(parseJson(text));
    LogCapture log;
    EXPECT_EQ(jsonDecode(text), std::nullopt);
    EXPECT_EQ(jsonDecodeObject(text), json::object());
    // One report from jsonDecode and one from jsonDecodeObject, which differ only in what they
    // return.
    EXPECT_EQ(log.reports().size(), 2u);
  }
}

TEST(ParseJson, AReportOfTextThatDoesNotParseQuotesNoneOfIt) {
  // Each text breaks at a different point inside the password's value, where a parser message that
  // quotes the last read characters would reveal it.
  const std::vector<std::string> texts = {
      R"({"password": "s3cret\q"})",     // a bad escape
      R"({"password": "s3cret\u12"})",   // a short character code
      R"({"password": "s3cret)",          // cut off inside the text
      "{\"password\": \"s3cret\n\"}",   // a line break inside the text
  };
  for (const std::string& text : texts) {
    LogCapture log;
    EXPECT_EQ(jsonDecode(text), std::nullopt) << text;
    EXPECT_EQ(jsonDecodeObject(text), json::object()) << text;
    ASSERT_EQ(log.reports().size(), 2u) << text;
    for (const auto& report : log.reports()) {
      EXPECT_NE(report.text.find("parse error"), std::string::npos) << report.text;
      EXPECT_EQ(report.text.find("s3cret"), std::string::npos) << report.text;
    }
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
}

TEST(JsonGet, TakesValuesOfTheAskedTypeElseTheDefault) {
  // The big value is 2 to the 64th minus 1, which fits an unsigned 64-bit integer but not a signed
  // one.
  json map = json::parse(R"({"zoom": 2, "scale": 1.5, "text": "2", "flag": true, "big": 18446744073709551615,
                             "point": [1, 2.5], "short": [1], "mixed": [1, "2"], "null": null})");
  EXPECT_EQ(jsonGet(map, "zoom", 1.0), 2.0);
  EXPECT_EQ(jsonGet(map, "scale", 1.0), 1.5);
  EXPECT_EQ(jsonGet(map, "text", 1.0), 1.0);
  EXPECT_EQ(jsonGet(map, "missing", 1.0), 1.0);
  EXPECT_EQ(jsonGet<std::int64_t>(map, "zoom", 0), 2);
  // A fraction is not cut down to 1, and below, a number too large for the type does not wrap
  // around; both give the default 7. The whole number 2, by contrast, is accepted as a double
  // above.
  EXPECT_EQ(jsonGet<std::int64_t>(map, "scale", 7), 7);
  EXPECT_EQ(jsonGet<std::int64_t>(map, "big", 7), 7);
  EXPECT_EQ(jsonGet(map, "flag", false), true);
  // A key that is present but null gives the default, just like a missing key.
  EXPECT_EQ(jsonGet(map, "null", true), true);
  EXPECT_EQ(jsonGet<std::string>(map, "text", ""), "2");
  EXPECT_EQ(jsonGet<std::string>(map, "zoom", "none"), "none");
  EXPECT_EQ(jsonGet(map, "point", ui::Offset{}), (ui::Offset{1, 2.5}));
  // A point is taken whole or not at all: the usable first coordinate 1 is not combined with the
  // default's second one.
  EXPECT_EQ(jsonGet(map, "short", ui::Offset{9, 9}), (ui::Offset{9, 9}));
  EXPECT_EQ(jsonGet(map, "mixed", ui::Offset{9, 9}), (ui::Offset{9, 9}));
  EXPECT_EQ(jsonGet(json::array(), "zoom", 1.0), 1.0);
}

TEST(TextUtil, HexNamesAndNumbers) {
  // Pads to eight digits but does not cut: the nine-digit value below keeps its leading 1.
  EXPECT_EQ(toHex(255), "000000ff");
  EXPECT_EQ(toHex(0xff336699), "ff336699");
  EXPECT_EQ(toHex(0x1ff336699), "1ff336699");
  EXPECT_EQ(hexValue(ui::Color::fromARGB(255, 0x33, 0x66, 0x99)), "ff336699");
  EXPECT_EQ(underscore("DocumentOpenIntent"), "document_open_intent");
  // An underscore goes between a small letter and a capital, not between two capitals, so
  // PDFViewport stays one word while openPDF is split once.
  EXPECT_EQ(underscore("PDFViewport"), "pdfviewport");
  EXPECT_EQ(underscore("openPDF"), "open_pdf");
  EXPECT_EQ(capitalize("new"), "New");
  // The rest of the word is lowered as well, not just the first letter raised.
  EXPECT_EQ(capitalize("nEW"), "New");
  EXPECT_EQ(formatNumber(1.5), "1.5");
  EXPECT_EQ(formatNumber(kNaN), "NaN");
}

TEST(TextUtil, PDFNumbersArePlainDecimalsThatReadBack) {
  struct Case {
    double value;
    const char* text;
  };
  // Exponents are written out in full, whole numbers keep a .0 and minus zero loses its sign.
  const Case cases[] = {
      {0.9568627450980393, "0.9568627450980393"},
      {102, "102.0"},
      {1e-7, "0.0000001"},
      {-2.5, "-2.5"},
      {-0.0, "0.0"},
      {1e21, "1000000000000000000000.0"},
      // Nothing a PDF reader can take: never written as such.
      {kNaN, "0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPDFNumber(c.value), c.text) << c.text;
  // The smallest double still reads back exactly.
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(std::strtod(formatPDFNumber(tiny).c_str(), nullptr), tiny);
}

TEST(TextUtil, OnlyAPlainRunOfDigitsThatFitsIsAWholeNumber) {
  // The largest int, 2147483647, is accepted and the next number is not. Signs, spaces and
  // exponents are refused although common number parsers take them, while leading zeros are
  // allowed.
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"0", 0},           {"42", 42},         {"007", 7},
      {"2147483647", 2147483647},             {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"", std::nullopt},
      {"-1", std::nullopt}, {"+2", std::nullopt}, {" 2", std::nullopt},
      {"2 ", std::nullopt}, {"1e3", std::nullopt}, {"abc", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // an Arabic-Indic three
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(parseWholeNumber(text), number) << '"' << text << '"';
}

TEST(TextUtil, UpperCaseFollowsTheRulesOfTheTextsLanguage) {
  // The result can be longer than the input, as ß becomes SS. The language decides about i, which
  // gets a dotted capital in Turkish, and about Greek accents, which are dropped. An empty
  // language falls back to general rules.
  struct Case {
    const char* text;
    const char* language;
    const char* upper;
  };
  for (auto c : {Case{"Don't Save", "en", "DON'T SAVE"}, Case{"édition", "fr", "ÉDITION"},
                 Case{"Straße", "de", "STRASSE"}, Case{"Сохранить", "ru", "СОХРАНИТЬ"},
                 Case{"istanbul", "tr", "İSTANBUL"}, Case{"istanbul", "en", "ISTANBUL"},
                 Case{"λόγος", "el", "ΛΟΓΟΣ"}, Case{"ς", "", "Σ"}, Case{"保存", "zh_Hant", "保存"},
                 Case{"ß and i", "", "SS AND I"}, Case{"", "tr", ""}}) {
    EXPECT_EQ(upperCase(c.text, c.language), c.upper) << c.text << " in " << c.language;
  }
}

TEST(TextUtil, LowerCaseFollowsTheRulesOfTheTextsLanguage) {
  struct Case {
    const char* text;
    const char* language;
    const char* lower;
  };
  // Lowering depends on the language for I, which becomes a dotless ı in Turkish, and on the
  // position for Σ, which becomes ς at the end of a word.
  for (auto c : {Case{"Batch", "en", "batch"}, Case{"Пакет", "ru", "пакет"}, Case{"ISTANBUL", "tr", "ıstanbul"},
                 Case{"ISTANBUL", "en", "istanbul"}, Case{"ΟΔΟΣ", "el", "οδος"}, Case{"", "", ""}}) {
    EXPECT_EQ(localizedLowerCase(c.text, c.language), c.lower) << c.text << " in " << c.language;
  }
}

TEST(TransformPoint, UsesTheAffinePartOfAColumnMajorMatrix) {
  // Scale x by 2, y by 3, translate by (10, 20); the perspective row is ignored.
  auto m = ui::Matrix4::fromColumnMajor({2, 0, 0, 0.5, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1});
  // For (1, 1) x is 2 * 1 + 10 = 12 and y is 3 * 1 + 20 = 23. Were the 0.5 in the perspective row
  // used, the divisor would be 1.5 and x would come out as 8.
  EXPECT_EQ(transformPoint(m, {1, 1}), (ui::Offset{12, 23}));
  EXPECT_EQ(transformPoints(m, {{0, 0}, {1, 2}}), (std::vector<ui::Offset>{{10, 20}, {12, 26}}));
}

}  // namespace
}  // namespace folivra
