/*
 * Builds the PDF appearance of a few fixed text stamps: a rounded rectangle, filled and outlined,
 * with a label on it. The path is made from the stamp's width and height, the stream paints it and
 * adds the text, and appearance wraps the stream with its box and the font it names. The stamps
 * live in one static list, so references and pointers to them stay valid while the program runs.
 */
#include "pdf/src/annotation/stamp_icons.h"

#include <nlohmann/json.hpp>

#include "base/src/text_util.h"

namespace folivra {

using nlohmann::json;

namespace {

// What ends each line of the stream: the stream keeps its writer's indentation.
const std::string kBreak = "\n            ";

// Gives only the three operands, so the caller can add rg for filling or RG for stroking. A
// channel of 51 becomes 0.2; alpha is left out.
std::string colorText(ui::Color color) {
  return formatPDFNumber(color.red() / 255.0) + " " + formatPDFNumber(color.green() / 255.0) + " " +
         formatPDFNumber(color.blue() / 255.0);
}

}  // namespace

// Runs from the bottom edge to the right, up, and back around. Each v curve uses the current point
// as its first control point, so it needs just the corner and the end. At width 112 the bottom
// edge ends at x = 102 and the curve rises to 109.2, 7.8. The path is left open for the caller's
// h.
std::string StampIconData::rectanglePath() const {
  const auto n = [](double value) { return formatPDFNumber(value); };
  const double w = width;
  const double h = height;
  std::string path = "            ";
  for (const std::string& line : {
           std::string("10 0.600 m"),
           n(w - 10) + " 0.600 l",
           n(w - 2.8) + " 0.600 " + n(w - 2.8) + " 7.800 v",
           n(w - 2.8) + " " + n(h - 7.8) + " l",
           n(w - 2.8) + " " + n(h - 1) + " " + n(w - 10) + " " + n(h - 1) + " v",
           "10.041 " + n(h - 1) + " l",
           "2.8 " + n(h - 1) + " 2.8 " + n(h - 7.8) + " v",
           std::string("2.8 7.800 l"),
           std::string("2.8 0.600 10 0.600 v"),
       })
    path += line + kBreak;
  return path;
}

std::string StampIconData::rectangleStream() const {
  const std::string path = rectanglePath();
  // The path is written twice because f uses up the current path, leaving none for S to stroke.
  // The label stands unescaped between parentheses, so it must hold no backslash or unbalanced
  // parenthesis. The font name F1 has to match the key in the resources of appearance.
  return "q " + kBreak + colorText(fillColor) + " rg" + kBreak + path + " h f" + kBreak + colorText(strokeColor) +
         " RG 3.0 w" + kBreak + path + " h S" + kBreak + "BT" + kBreak + colorText(strokeColor) +
         " rg 7.8 9.926 Td /F1 28.0 Tf (" + label + ") Tj" + kBreak + "ET" + kBreak + "Q";
}

json StampIconData::appearance() const {
  // The JSON library reads nested braces as an object only when every element is a pair starting
  // with a string; otherwise they become an array, as the four numbers of the box do.
  return json{{"N",
               {{"@type", "stream"},
                {"@data", rectangleStream()},
                {"@usingFormSpace", true},
                {"@bbox", {0, 0, width, height}},
                {"Resources",
                 {{"ExtGState",
                   {{"GS1", {{"Type", "/ExtGState"}, {"BM", "/Normal"}, {"AIS", false}, {"CA", 1}, {"ca", 1}}}}},
                  {"Font",
                   {{"F1",
                     {{"Type", "/Font"},
                      {"Subtype", "/Type1"},
                      {"Encoding", "/WinAnsiEncoding"},
                      {"BaseFont", "/Helvetica-Bold"}}}}}}}}}};
}

// These accessors pick by position, so a stamp inserted or moved in the list needs the indices
// changed with it.
const StampIconData& StampIcons::draft() { return all()[0]; }
const StampIconData& StampIcons::approved() { return all()[1]; }
const StampIconData& StampIcons::notApproved() { return all()[2]; }
const StampIconData& StampIcons::expired() { return all()[3]; }
const StampIconData& StampIcons::sold() { return all()[4]; }

const std::vector<StampIconData>& StampIcons::all() {
  static const std::vector<StampIconData> icons{
      {.name = "SBDraft", .label = "DRAFT", .width = 112, .height = 40},
      {.name = "SBApproved", .label = "APPROVED", .width = 174, .height = 40},
      {.name = "SBNotApproved", .label = "NOT APPROVED", .width = 240, .height = 40},
      {.name = "SBExpired", .label = "EXPIRED", .width = 138, .height = 40},
      {.name = "SBSold", .label = "SOLD", .width = 106, .height = 40},
  };
  return icons;
}

// Matches the whole name, case included, and answers null for an unknown one. The pointer belongs
// to the static list and must not be deleted.
const StampIconData* StampIcons::find(const std::string& name) {
  for (const StampIconData& icon : all())
    if (icon.name == name) return &icon;
  return nullptr;
}

}  // namespace folivra
