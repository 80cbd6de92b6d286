#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

// A document's XMP metadata packet repeats some of its information entries;
// readers that prefer the packet show what it says. These rewrite the
// packet's text so that it says what the entries say: only the properties
// concerned change, every other byte stays. A property is read in element
// or attribute form, and one that is absent is added in element form to a
// description that has its namespace, else to a new description of its own.
// Each returns none when the packet cannot be read (it is not well-formed
// UTF-8 XML, or holds no RDF); such a packet is to be left as it is.

// The packet with the properties of the entries "Title" (dc:title),
// "Author" (dc:creator), "Subject" (dc:description) and "Keywords"
// (pdf:Keywords) set to their texts (UTF-8), or removed for "". Other keys
// have no property here and change nothing.
std::optional<std::string> xmpWithInfoEntries(std::string_view packet,
                                              const std::vector<std::pair<std::string, std::string>>& entries);

// The packet with xmp:ModifyDate (added when absent) and xmp:MetadataDate
// (where it is present) set to the PDF date `pdfDate`; none also when
// `pdfDate` is not a PDF date.
std::optional<std::string> xmpWithModifyDate(std::string_view packet, std::string_view pdfDate);

// A PDF date ("D:YYYYMMDDHHmmSS+HH'mm'", each part from the month on
// optional) as XMP writes dates ("YYYY-MM-DDThh:mm:ss+hh:mm", as far as the
// PDF date goes); none for text that is not a PDF date.
std::optional<std::string> xmpDateOf(std::string_view pdfDate);

}  // namespace zelk
