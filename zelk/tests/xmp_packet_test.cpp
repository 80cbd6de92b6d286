// The information entries repeated in an XMP packet: rewritten in the
// packet's text, everything else in it kept byte for byte.
#include "xmp_packet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelk {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Input packets quote their attributes with single quotes throughout, while attributes the
// rewriter adds itself are expected in double quotes. A mismatch in the quotes of an expected text
// therefore tells kept bytes from inserted ones.
const std::string kDc = "xmlns:dc='http://purl.org/dc/elements/1.1/'";
const std::string kPdf = "xmlns:pdf='http://ns.adobe.com/pdf/1.3/'";
// Binds the same address as kDc to another prefix. The case that uses it declares d on rdf:RDF and
// binds d to 'urn:other' on one description inside, so an entry can be found only through the
// address its prefix stands for at that place.
const std::string kDcAsD = "xmlns:d='http://purl.org/dc/elements/1.1/'";

// A packet around `descriptions`, with its header, trailer and padding.
std::string packet(const std::string& descriptions) {
  // The three bytes after begin= are the UTF-8 byte order mark. Inputs and expected texts both
  // come from this function, so the padding line must come back with its length unchanged, even
  // where the entries make the packet longer or shorter.
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n" +
         descriptions +
         "\n</rdf:RDF>\n</x:xmpmeta>\n"
         "                                                  \n"
         "<?xpacket end='w'?>";
}

// The packet with `declarations` on its rdf:RDF.
std::string onRdf(const std::string& declarations, std::string text) {
  const std::string rdf = "<rdf:RDF";
  // The declarations land directly behind the tag's name, so they must begin with a blank, as both
  // callers pass them. The text must hold the tag, since the result of find is used unchecked.
  return text.insert(text.find(rdf) + rdf.size(), declarations);
}

// Each case compares the whole packet, not just the entry, so a byte changed elsewhere fails it
// too. The refused packets are of three kinds: text that is not well-formed XML, sound XML beyond
// the reader's limits, and sound XML with no RDF to hold an entry.
TEST(XmpPacket, InformationEntriesAreSetAndRemovedInEitherForm) {
  struct Case {
    const char* what;
    std::string packet;
    Entries entries;
    std::optional<std::string> expected;  // none: left as it is
  };
  std::string nested;
  // Each pass wraps what is there, giving 200 levels, or 203 with the description, rdf:RDF and
  // x:xmpmeta around them. The tags are balanced and their prefix is declared by the description,
  // so depth alone is the ground for refusal.
  for (int i = 0; i < 200; ++i) nested = "<pdf:Part>" + nested + "</pdf:Part>";
  // Attributes past any real packet's: on one tag, and over many.
  std::string crowded = "<rdf:Description rdf:about='' " + kPdf;
  // The number in each name keeps the names distinct. XML forbids the same attribute twice on a
  // tag, and repeated names would have the packet refused for that instead of for their count.
  for (int i = 0; i < 30000; ++i) crowded += " pdf:a" + std::to_string(i) + "='v'";
  crowded += "/>";
  std::string spread;
  // 120 tags of 900 numbered attributes make 108,000 in all, while each tag stays far below the
  // 30,000 of the crowded one. This reaches the limit on the whole packet rather than the one on a
  // single tag.
  for (int d = 0; d < 120; ++d) {
    spread += "<rdf:Description rdf:about='' " + kPdf;
    for (int i = 0; i < 900; ++i) spread += " pdf:a" + std::to_string(i) + "='v'";
    spread += "/>";
  }
  // Deep, each level declaring many namespaces, with many names below
  // them all: read, within the limits.
  std::string deep = "<n0:leaf/>";
  // These names use the last prefix each level declares. With 95 levels of 200 declarations there
  // are 19,000 in scope, so a reader that walked through all of them for each of the 20,000 leaves
  // would take 380 million steps.
  for (int i = 0; i < 20000; ++i) deep += "<n199:leaf/>";
  // Level 0 ends up innermost and level 94 outermost, and each binds n0 to n199 anew, so the
  // leaves belong to 'urn:0'. With the three elements around and the leaf inside, the packet is 99
  // elements deep and must still be read, where 203 is refused.
  for (int level = 0; level < 95; ++level) {
    std::string start = "<pdf:Part";
    for (int n = 0; n < 200; ++n) start += " xmlns:n" + std::to_string(n) + "='urn:" + std::to_string(level) + "'";
    deep = start + ">" + deep + "</pdf:Part>";
  }
  // Title, Author and Subject live in dc:title, dc:creator and dc:description, Keywords in
  // pdf:Keywords; Producer is passed once and must change nothing. A new title replaces only the
  // x-default item and leaves other languages alone, while a new author replaces the whole list. A
  // title held as an attribute becomes an element, as an attribute has no room for language items.
  // A carriage return is written as a reference in either form, tabs and line feeds only in
  // attributes, where an XML reader would turn them into blanks.
  const Case cases[] = {
      {"element form",
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + ">\n"
              " <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Old</rdf:li><rdf:li xml:lang='de'>Alt</rdf:li></rdf:Alt></dc:title>\n"
              " <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>\n"
              " <dc:description><rdf:Alt><rdf:li xml:lang='en'>English</rdf:li></rdf:Alt></dc:description>\n"
              " <pdf:Keywords>old</pdf:Keywords>\n"
              "</rdf:Description>"),
       {{"Title", "New"}, {"Author", "Cy"}, {"Subject", "About"}, {"Keywords", "a, b"}, {"Producer", "ignored"}},
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + ">\n"
              " <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>New</rdf:li><rdf:li xml:lang='de'>Alt</rdf:li></rdf:Alt></dc:title>\n"
              " <dc:creator><rdf:Seq><rdf:li>Cy</rdf:li></rdf:Seq></dc:creator>\n"
              " <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">About</rdf:li><rdf:li xml:lang='en'>English</rdf:li></rdf:Alt></dc:description>\n"
              " <pdf:Keywords>a, b</pdf:Keywords>\n"
              "</rdf:Description>")},
      {"attribute form, under prefixes of the packet's own",
       packet("<rdf:Description rdf:about='uuid:1' xmlns:p='http://ns.adobe.com/pdf/1.3/' p:Producer='P' p:Keywords='old'/>\n"
              "<rdf:Description rdf:about='uuid:1' xmlns:purl='http://purl.org/dc/elements/1.1/' purl:title='flat'/>"),
       {{"Keywords", "new"}, {"Title", "T"}},
       packet("<rdf:Description rdf:about='uuid:1' xmlns:p='http://ns.adobe.com/pdf/1.3/' p:Producer='P' p:Keywords='new'/>\n"
              "<rdf:Description rdf:about='uuid:1' xmlns:purl='http://purl.org/dc/elements/1.1/'>"
              "<purl:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></purl:title></rdf:Description>")},
      {"absent: added where the namespace is declared, else in a description of its own",
       packet("<rdf:Description rdf:about='uuid&#58;1' " + kPdf + ">\n"
              " <pdf:Producer>P</pdf:Producer>\n"
              "</rdf:Description>"),
       {{"Keywords", "k"}, {"Title", "T"}, {"Author", "Ann"}},
       packet("<rdf:Description rdf:about='uuid&#58;1' " + kPdf + ">\n"
              " <pdf:Producer>P</pdf:Producer>\n"
              " <pdf:Keywords>k</pdf:Keywords>\n"
              "</rdf:Description>\n"
              "<rdf:Description rdf:about=\"uuid:1\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
              "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title>"
              "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator></rdf:Description>")},
      {"removed",
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + " pdf:Keywords='k'>\n"
              " <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>\n"
              " <dc:format>application/pdf</dc:format>\n"
              "</rdf:Description>"),
       {{"Title", ""}, {"Keywords", ""}, {"Subject", ""}},
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + ">\n"
              " <dc:format>application/pdf</dc:format>\n"
              "</rdf:Description>")},
      {"a prefix bound again further in, and the default language given around the items",
       onRdf(" " + kDcAsD,
             packet("<rdf:Description rdf:about='' xmlns:d='urn:other' xmlns:e='http://purl.org/dc/elements/1.1/'/>\n"
                    "<rdf:Description rdf:about=''><d:title><rdf:Alt xml:lang='x-default'><rdf:li>Old</rdf:li>"
                    "</rdf:Alt></d:title></rdf:Description>")),
       {{"Title", "New"}, {"Author", "Ann"}},
       onRdf(" " + kDcAsD,
             packet("<rdf:Description rdf:about='' xmlns:d='urn:other' xmlns:e='http://purl.org/dc/elements/1.1/'>"
                    "<e:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></e:creator></rdf:Description>\n"
                    "<rdf:Description rdf:about=''><d:title><rdf:Alt xml:lang='x-default'><rdf:li>New</rdf:li>"
                    "</rdf:Alt></d:title></rdf:Description>"))},
      {"characters XML cannot hold left out; blanks in attribute values referred to",
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + " pdf:Keywords='k'/>"),
       {{"Title", "bad \uFFFF\uFFFE end\x01\x1F\xED\xA0\x80.\tx\ny\rz"}, {"Keywords", "a\tb\nc\rd\x7F\u0085"}},
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + " pdf:Keywords='a&#x9;b&#xA;c&#xD;d\x7F\u0085'>"
              "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">bad  end.\tx\ny&#xD;z</rdf:li></rdf:Alt></dc:title>"
              "</rdf:Description>")},
      {"deep with many declarations", packet("<rdf:Description rdf:about='' " + kPdf + " pdf:Keywords='old'>" + deep +
                                                 "</rdf:Description>"),
       {{"Keywords", "new"}},
       packet("<rdf:Description rdf:about='' " + kPdf + " pdf:Keywords='new'>" + deep + "</rdf:Description>")},
      {"values needing escapes, and text beyond ASCII",
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + " pdf:Keywords='k'>"
              "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'/></rdf:Alt></dc:title></rdf:Description>"),
       {{"Title", "Tom & Jerry <1> \"a\" 'b'"}, {"Keywords", "Überblick, 概要, l'été"}},
       packet("<rdf:Description rdf:about='' " + kDc + " " + kPdf + " pdf:Keywords='Überblick, 概要, l&apos;été'>"
              "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Tom &amp; Jerry &lt;1&gt; &quot;a&quot; &apos;b&apos;"
              "</rdf:li></rdf:Alt></dc:title></rdf:Description>")},
      {"unclosed", packet("<rdf:Description rdf:about='' " + kPdf + "><pdf:Keywords>k</pdf:Keywords>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"cut short", packet("<rdf:Description rdf:about='' " + kPdf + "><pdf:Keywords>k</pdf:Keywords></rdf:Description>").substr(0, 200),
       {{"Keywords", "new"}}, std::nullopt},
      {"an undeclared prefix", packet("<rdf:Description rdf:about=''><dc:title>t</dc:title></rdf:Description>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"an undefined entity", packet("<rdf:Description rdf:about='' " + kPdf + "><pdf:Keywords>&nbsp;</pdf:Keywords></rdf:Description>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"a reference to nothing", packet("<rdf:Description rdf:about='' " + kPdf + " pdf:Keywords='&;'/>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"not UTF-8", packet("<rdf:Description rdf:about='' " + kPdf + "><pdf:Keywords>\xE9t\xE9</pdf:Keywords></rdf:Description>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"a control character", packet("<rdf:Description rdf:about='' " + kPdf + "><pdf:Keywords>a\x01</pdf:Keywords></rdf:Description>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"a character XML excludes", packet("<rdf:Description rdf:about='' " + kPdf + " pdf:Producer='\uFFFF'/>"),
       {{"Keywords", "new"}}, std::nullopt},
      {"too many attributes on a tag", packet(crowded), {{"Keywords", "new"}}, std::nullopt},
      {"too many attributes in all", packet(spread), {{"Keywords", "new"}}, std::nullopt},
      {"no RDF", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", {{"Keywords", "new"}}, std::nullopt},
      {"nested past any real packet",
       packet("<rdf:Description rdf:about='' " + kPdf + ">" + nested + "</rdf:Description>"),
       {{"Keywords", "new"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No result means the packet was refused as a whole: a fault anywhere in it counts, even one
    // far from the entry to be set, such as the undeclared dc prefix when only Keywords changes.
    const std::optional<std::string> rewritten = xmpWithInfoEntries(c.packet, c.entries);
    EXPECT_EQ(rewritten, c.expected);
    // Set again, the entries change nothing further.
    if (rewritten) {
      // The second pass must find what the first one added, including a description made for it,
      // instead of adding it twice. Values from which characters were dropped or escaped must also
      // come out the same again.
      EXPECT_EQ(xmpWithInfoEntries(*rewritten, c.entries), rewritten);
    }
  }
}

TEST(XmpPacket, ModificationDatesFollowTheSavedDate) {
  // Month, day, hour, minute and second all differ (03, 05, 14, 07, 09), so two fields taken in
  // the wrong order cannot pass unnoticed.
  const std::string date = "D:20240305140709+08'00'";
  const std::string iso = "2024-03-05T14:07:09+08:00";
  // Present in either form, under an older prefix: both dates are set.
  const std::string present =
      packet("<rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/' xap:MetadataDate='2001-01-01'>\n"
             "<xap:ModifyDate>2023-04-23T17:59:04+08:00</xap:ModifyDate>\n"
             "<xap:CreateDate>2023-04-23T17:59:04+08:00</xap:CreateDate></rdf:Description>");
  // The properties are matched by their namespace address, so the packet's own prefix xap stays in
  // use. The creation date shares that namespace and must keep its old value.
  EXPECT_EQ(xmpWithModifyDate(present, date),
            packet("<rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/' xap:MetadataDate='" + iso + "'>\n"
                   "<xap:ModifyDate>" + iso + "</xap:ModifyDate>\n"
                   "<xap:CreateDate>2023-04-23T17:59:04+08:00</xap:CreateDate></rdf:Description>"));
  // Absent: the modification date is added, the metadata date is not.
  const std::string absent = packet("<rdf:Description rdf:about='' " + kPdf + " pdf:Producer='P'/>");
  // No description here declares the namespace, so a new one follows the last and brings its own
  // declaration, under the prefix xmp.
  EXPECT_EQ(xmpWithModifyDate(absent, date),
            packet("<rdf:Description rdf:about='' " + kPdf + " pdf:Producer='P'/>\n"
                   "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                   "<xmp:ModifyDate>" + iso + "</xmp:ModifyDate></rdf:Description>"));
  // The packet is sound here, so the unreadable date alone must lead to no result.
  EXPECT_EQ(xmpWithModifyDate(absent, "yesterday"), std::nullopt);
  // The first 150 bytes end inside the quoted namespace address on the rdf:RDF tag, so the packet
  // cannot be read although the date can.
  EXPECT_EQ(xmpWithModifyDate(absent.substr(0, 150), date), std::nullopt);
}

TEST(XmpPacket, PdfDatesInXmpForm) {
  // A date keeps the precision it has, so "D:202304" gives only year and month. Once there is a
  // time, missing seconds and missing offset minutes are filled with zeros: "D:202304231759+01"
  // becomes 17:59:00+01:00. A date without an offset gets none, and the apostrophe closing an
  // offset may be absent. Month 13, a sign without hours, text after the offset or a missing "D:"
  // refuses the whole date rather than yielding the part that could be read.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"D:20000101000000+00'00", "2000-01-01T00:00:00+00:00"},
      {"D:20230423175904+08'00'", "2023-04-23T17:59:04+08:00"},
      {"D:20230423175904-05'30'", "2023-04-23T17:59:04-05:30"},
      {"D:20230423175904Z", "2023-04-23T17:59:04Z"},
      {"D:20230423175904Z00'00'", "2023-04-23T17:59:04Z"},
      {"D:20230423175904", "2023-04-23T17:59:04"},
      {"D:202304231759+01", "2023-04-23T17:59:00+01:00"},
      {"D:2023", "2023"},
      {"D:202304", "2023-04"},
      {"D:20231301120000Z", std::nullopt},
      {"D:20230423175904+08'00'x", std::nullopt},
      {"D:20230423175904+", std::nullopt},
      {"20230423175904", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [pdf, xmp] : cases) EXPECT_EQ(xmpDateOf(pdf), xmp) << pdf;
}

}  // namespace
}  // namespace zelk
