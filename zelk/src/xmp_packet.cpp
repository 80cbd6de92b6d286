#include "xmp_packet.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <unordered_map>

#include "common/utf8_check.h"

namespace zelk {
namespace {

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kXmlSpace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kPdfSchema = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view kBasicSchema = "http://ns.adobe.com/xap/1.0/";

// The namespaces this code writes names in: the reader notes a prefix for
// each at every element, so that none is looked for through the levels.
constexpr std::array<std::string_view, 4> kWrittenSpaces{kRdf, kDublinCore, kPdfSchema, kBasicSchema};

int writtenSpaceIndex(std::string_view space) {
  const auto found = std::find(kWrittenSpaces.begin(), kWrittenSpaces.end(), space);
  return found == kWrittenSpaces.end() ? -1 : static_cast<int>(found - kWrittenSpaces.begin());
}

// How a property holds its text: as itself, as the default language's item
// of a language alternative, or as the one item of an ordered array.
enum class Form { simple, alternative, sequence };

struct Property {
  std::string_view space;
  std::string_view prefix;  // the usual one, for a description of its own
  std::string_view name;
  Form form;
};

constexpr Property kTitle{kDublinCore, "dc", "title", Form::alternative};
constexpr Property kCreator{kDublinCore, "dc", "creator", Form::sequence};
constexpr Property kDescription{kDublinCore, "dc", "description", Form::alternative};
constexpr Property kKeywords{kPdfSchema, "pdf", "Keywords", Form::simple};
constexpr Property kModifyDate{kBasicSchema, "xmp", "ModifyDate", Form::simple};
constexpr Property kMetadataDate{kBasicSchema, "xmp", "MetadataDate", Form::simple};

const Property* propertyOfEntry(std::string_view key) {
  if (key == "Title") return &kTitle;
  if (key == "Author") return &kCreator;
  if (key == "Subject") return &kDescription;
  if (key == "Keywords") return &kKeywords;
  return nullptr;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), isBlank); }

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Names as XML allows them, with bytes past ASCII taken as letters (the
// text is checked to be UTF-8 as a whole).
bool isNameStart(unsigned char c) { return isAsciiLetter(c) || c == '_' || c == ':' || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || isDigit(c) || c == '-' || c == '.'; }

std::string_view prefixOf(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

std::string_view localOf(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The character a reference's name ("#38", "#x26") stands for; none when it
// is not a character reference or stands for no character XML allows.
std::optional<char32_t> referredCharacter(std::string_view name) {
  if (name.empty() || name[0] != '#') return std::nullopt;
  const bool hex = name.size() > 1 && name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  char32_t code = 0;
  for (const char c : digits) {
    const unsigned char d = static_cast<unsigned char>(c);
    if (!(hex ? isHexDigit(d) : isDigit(d))) return std::nullopt;
    code = code * (hex ? 16 : 10) + (isDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
    if (code > 0x10FFFF) return std::nullopt;
  }
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                       (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
  return allowed ? std::optional<char32_t>(code) : std::nullopt;
}

constexpr std::pair<std::string_view, char> kPredefinedEntities[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};

// The character a predefined entity's name stands for, 0 for another name.
char predefinedEntity(std::string_view name) {
  for (const auto& [entity, character] : kPredefinedEntities) {
    if (entity == name) return character;
  }
  return 0;
}

// Character data and attribute values may only refer to the predefined
// entities and to characters: a packet has no document type to define more.
bool referencesWellFormed(std::string_view text) {
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    const size_t end = text.find(';', at);
    if (end == std::string_view::npos) return false;
    const std::string_view name = text.substr(at + 1, end - at - 1);
    if (!predefinedEntity(name) && !referredCharacter(name)) return false;
  }
  return true;
}

// An attribute value's text, its references resolved (they are well-formed).
std::string decoded(std::string_view raw) {
  std::string text;
  for (size_t at = 0; at < raw.size();) {
    if (raw[at] != '&') {
      text += raw[at++];
      continue;
    }
    const size_t end = raw.find(';', at);
    const std::string_view name = raw.substr(at + 1, end - at - 1);
    if (const char character = predefinedEntity(name)) {
      text += character;
    } else {
      folivra::appendUtf8(text, referredCharacter(name).value_or(U'\uFFFD'));
    }
    at = end + 1;
  }
  return text;
}

// The length of the UTF-8 character at `at` when XML cannot hold it at all
// (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, surrogates), else 0; not even a reference may stand for it.
size_t disallowedAt(std::string_view text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x20) return isBlank(static_cast<char>(c)) ? 0 : 1;
  if (c != 0xED && c != 0xEF) return 0;
  if (at + 2 >= text.size()) return 0;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  const unsigned char third = static_cast<unsigned char>(text[at + 2]);
  const bool surrogate = c == 0xED && second >= 0xA0 && second <= 0xBF;
  const bool nonCharacter = c == 0xEF && second == 0xBF && (third == 0xBE || third == 0xBF);
  return surrogate || nonCharacter ? 3 : 0;
}

bool allAllowed(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (disallowedAt(text, at)) return false;
  }
  return true;
}

enum class Place { content, attributeValue };

// Text for character data or an attribute value, the characters XML cannot
// hold left out. A carriage return is referred to, as readers would turn
// the character itself into a line feed; in an attribute value so are tab
// and line feed, which readers would turn into spaces.
std::string escaped(std::string_view text, Place place = Place::content) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (const size_t skipped = disallowedAt(text, at)) {
      at += skipped;
      continue;
    }
    const char c = text[at++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\r': out += "&#xD;"; break;
      case '\t': out += place == Place::content ? "\t" : "&#x9;"; break;
      case '\n': out += place == Place::content ? "\n" : "&#xA;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct Attribute {
  std::string_view name;
  int space = -1;         // its namespace in Tree::spaces; -1 when unprefixed or a declaration
  size_t begin = 0;       // the blank before the name
  size_t valueBegin = 0;  // after the opening quote
  size_t valueEnd = 0;    // at the closing quote
  size_t end = 0;         // after the closing quote
};

bool isDeclaration(const Attribute& attribute) {
  return attribute.name == "xmlns" || attribute.name.substr(0, 6) == "xmlns:";
}

struct Element {
  std::string_view name;
  int space = -1;         // its namespace in Tree::spaces; -1 for none
  size_t begin = 0;       // its '<'
  size_t startEnd = 0;    // after its start tag
  size_t contentEnd = 0;  // at its end tag
  size_t end = 0;         // after its end tag
  bool empty = false;     // one empty-element tag ("<a/>"): its start tag ends with "/>"
  bool hasText = false;   // character data other than blanks directly inside
  int parent = -1;
  std::vector<int> children;
  std::vector<Attribute> attributes;
  // A prefix ("" for none) standing for each of kWrittenSpaces here.
  std::array<std::string_view, kWrittenSpaces.size()> prefixes;
};

// The elements of a packet with where their parts lie in its text, in
// document order.
struct Tree {
  std::string_view text;
  std::vector<Element> elements;
  std::vector<std::string> spaces;  // the namespaces named, each once

  std::string_view value(const Attribute& attribute) const {
    return text.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
  }

  bool inSpace(int id, std::string_view space) const { return id >= 0 && spaces[id] == space; }

  // A prefix that stands for the namespace (one of kWrittenSpaces) at an element.
  std::optional<std::string> prefixFor(int element, std::string_view space) const {
    const int written = writtenSpaceIndex(space);
    if (written < 0 || elements[element].prefixes[written].empty()) return std::nullopt;
    return std::string(elements[element].prefixes[written]);
  }

  bool is(int element, std::string_view space, std::string_view local) const {
    return localOf(elements[element].name) == local && inSpace(elements[element].space, space);
  }

  bool attributeIs(const Attribute& attribute, std::string_view space, std::string_view local) const {
    return localOf(attribute.name) == local && inSpace(attribute.space, space);
  }

  const Attribute* attribute(int owner, std::string_view space, std::string_view local) const {
    for (const Attribute& a : elements[owner].attributes) {
      if (attributeIs(a, space, local)) return &a;
    }
    return nullptr;
  }

  int first(std::string_view space, std::string_view local) const {
    for (int i = 0; i < static_cast<int>(elements.size()); ++i) {
      if (is(i, space, local)) return i;
    }
    return -1;
  }

  // Where the blanks before a position begin.
  size_t blankBefore(size_t at) const {
    while (at > 0 && isBlank(text[at - 1])) --at;
    return at;
  }
};

std::string_view readName(std::string_view text, size_t& at) {
  const size_t start = at;
  if (at >= text.size() || !isNameStart(static_cast<unsigned char>(text[at]))) return {};
  while (at < text.size() && isNameChar(static_cast<unsigned char>(text[at]))) ++at;
  const std::string_view name = text.substr(start, at - start);
  // A qualified name: at most one colon, with something on either side.
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos &&
      (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos)) {
    return {};
  }
  return name;
}

void skipBlanks(std::string_view text, size_t& at) {
  while (at < text.size() && isBlank(text[at])) ++at;
}

// Far beyond what real packets hold (tens of levels, thousands of elements,
// tens of attributes to a tag), so that a packet made to be slow is refused
// before its size tells.
constexpr size_t kMaxDepth = 100;
constexpr size_t kMaxElements = 100000;
constexpr size_t kMaxAttributesPerTag = 1000;
constexpr size_t kMaxAttributes = 100000;

// No two attributes of a tag have one name.
bool namesDistinct(const Element& element) {
  std::vector<std::string_view> names;
  names.reserve(element.attributes.size());
  for (const Attribute& a : element.attributes) names.push_back(a.name);
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Reads the start tag at `at` (its '<') into `element`; false when it is
// not well-formed or past the limits above.
bool readStartTag(std::string_view text, size_t at, Element& element) {
  element.begin = at;
  size_t p = at + 1;
  element.name = readName(text, p);
  if (element.name.empty()) return false;
  for (;;) {
    const size_t blanks = p;
    skipBlanks(text, p);
    if (p >= text.size()) return false;
    if (text[p] == '>') {
      element.startEnd = p + 1;
      return namesDistinct(element);
    }
    if (text.compare(p, 2, "/>") == 0) {
      element.empty = true;
      element.startEnd = element.contentEnd = element.end = p + 2;
      return namesDistinct(element);
    }
    if (p == blanks) return false;  // attributes are set apart by blanks
    if (element.attributes.size() >= kMaxAttributesPerTag) return false;
    Attribute attribute;
    attribute.begin = blanks;
    attribute.name = readName(text, p);
    if (attribute.name.empty()) return false;
    skipBlanks(text, p);
    if (p >= text.size() || text[p] != '=') return false;
    ++p;
    skipBlanks(text, p);
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return false;
    const size_t close = text.find(text[p], p + 1);
    if (close == std::string_view::npos) return false;
    attribute.valueBegin = p + 1;
    attribute.valueEnd = close;
    attribute.end = close + 1;
    const std::string_view value = text.substr(attribute.valueBegin, close - attribute.valueBegin);
    if (value.find('<') != std::string_view::npos || !referencesWellFormed(value)) return false;
    element.attributes.push_back(attribute);
    p = attribute.end;
  }
}

// The namespace bindings in force while a packet is read, each name's
// namespace resolved as its element starts: looking up is as quick however
// many levels and declarations the packet has.
class Scope {
 public:
  explicit Scope(Tree& tree) : tree_(tree) {}

  // Takes the element's declarations into force and resolves its names;
  // false when a prefix is not declared.
  bool enter(Element& element) {
    opened_.push_back(declared_.size());
    // Backwards, so that of two prefixes for a namespace on one tag the
    // first is the one noted, as for two on different levels the inner one.
    for (auto a = element.attributes.rbegin(); a != element.attributes.rend(); ++a) {
      if (a->name == "xmlns") bind("", spaceId(decoded(tree_.value(*a))));
      if (a->name.substr(0, 6) == "xmlns:") bind(a->name.substr(6), spaceId(decoded(tree_.value(*a))));
    }
    const std::string_view prefix = prefixOf(element.name);
    if (prefix == "xmlns" || !resolve(prefix, element.space)) return false;
    for (Attribute& a : element.attributes) {
      const std::string_view attributePrefix = prefixOf(a.name);
      if (isDeclaration(a) || attributePrefix.empty()) continue;  // unprefixed ones are in no namespace
      if (!resolve(attributePrefix, a.space)) return false;
    }
    for (size_t i = 0; i < kWrittenSpaces.size(); ++i) {
      if (!standingFor_[i].empty()) element.prefixes[i] = standingFor_[i].rbegin()->second;
    }
    return true;
  }

  // Ends the innermost element's declarations.
  void leave() {
    for (size_t i = declared_.size(); i > opened_.back(); --i) unbind(declared_[i - 1]);
    declared_.resize(opened_.back());
    opened_.pop_back();
  }

 private:
  struct Binding {
    int space;
    size_t order;  // later for inner bindings
  };

  int spaceId(const std::string& space) {
    const auto [found, added] = ids_.try_emplace(space, static_cast<int>(tree_.spaces.size()));
    if (added) tree_.spaces.push_back(space);
    return found->second;
  }

  // The namespace of a prefix ("" for the default one) into `space`; false
  // for a prefix that is not declared. No default is none.
  bool resolve(std::string_view prefix, int& space) {
    if (prefix == "xml") {
      space = spaceId(std::string(kXmlSpace));
      return true;
    }
    const auto found = bindings_.find(prefix);
    if (found == bindings_.end() || found->second.empty()) return prefix.empty();
    space = found->second.back().space;
    return true;
  }

  void bind(std::string_view prefix, int space) {
    std::vector<Binding>& stack = bindings_[prefix];
    if (!stack.empty()) note(prefix, stack.back(), false);
    stack.push_back({space, ++order_});
    note(prefix, stack.back(), true);
    declared_.push_back(prefix);
  }

  void unbind(std::string_view prefix) {
    std::vector<Binding>& stack = bindings_[prefix];
    note(prefix, stack.back(), false);
    stack.pop_back();
    if (!stack.empty()) note(prefix, stack.back(), true);
  }

  // A prefix stands for a written namespace while its innermost binding is to it.
  void note(std::string_view prefix, const Binding& binding, bool standing) {
    const int written = writtenSpaceIndex(tree_.spaces[binding.space]);
    if (prefix.empty() || written < 0) return;
    if (standing) {
      standingFor_[written].emplace(binding.order, prefix);
    } else {
      standingFor_[written].erase(binding.order);
    }
  }

  Tree& tree_;
  std::unordered_map<std::string, int> ids_;
  std::unordered_map<std::string_view, std::vector<Binding>> bindings_;  // innermost last
  std::array<std::map<size_t, std::string_view>, kWrittenSpaces.size()> standingFor_;  // by order
  std::vector<std::string_view> declared_;  // by the open elements
  std::vector<size_t> opened_;              // where each open element's declarations begin
  size_t order_ = 0;
};

// The packet's elements; none when the text is not well-formed (namespaces
// included) UTF-8 XML, holds a character XML cannot, or is past the limits
// above. Outside the root element only blanks, comments and processing
// instructions (the packet's header and trailer) may stand.
std::optional<Tree> parse(std::string_view text) {
  if (!folivra::isValidUtf8(text) || !allAllowed(text)) return std::nullopt;
  Tree tree{text, {}, {}};
  Scope scope(tree);
  std::vector<int> open;
  size_t attributes = 0;
  bool rootClosed = false;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  size_t at = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  while (at < text.size()) {
    if (text[at] != '<') {
      const size_t next = std::min(text.find('<', at), text.size());
      const std::string_view data = text.substr(at, next - at);
      if (open.empty() ? !allBlank(data) : !referencesWellFormed(data)) return std::nullopt;
      if (!open.empty() && !allBlank(data)) tree.elements[open.back()].hasText = true;
      at = next;
      continue;
    }
    const std::string_view rest = text.substr(at);
    if (rest.substr(0, 4) == "<!--" || rest.substr(0, 2) == "<?") {
      const bool comment = rest[1] == '!';
      const size_t end = text.find(comment ? "-->" : "?>", at + (comment ? 4 : 2));
      if (end == std::string_view::npos) return std::nullopt;
      at = end + (comment ? 3 : 2);
      continue;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
      const size_t end = text.find("]]>", at + 9);
      if (open.empty() || end == std::string_view::npos) return std::nullopt;
      if (!allBlank(text.substr(at + 9, end - at - 9))) tree.elements[open.back()].hasText = true;
      at = end + 3;
      continue;
    }
    // A document type declaration, which no packet may have.
    if (rest.substr(0, 2) == "<!") return std::nullopt;
    if (rest.substr(0, 2) == "</") {
      size_t p = at + 2;
      const std::string_view name = readName(text, p);
      skipBlanks(text, p);
      if (name.empty() || p >= text.size() || text[p] != '>') return std::nullopt;
      if (open.empty() || tree.elements[open.back()].name != name) return std::nullopt;
      Element& element = tree.elements[open.back()];
      element.contentEnd = at;
      element.end = p + 1;
      open.pop_back();
      scope.leave();
      rootClosed = open.empty();
      at = p + 1;
      continue;
    }
    if (open.empty() && rootClosed) return std::nullopt;  // a second root
    if (open.size() >= kMaxDepth || tree.elements.size() >= kMaxElements) return std::nullopt;
    Element element;
    if (!readStartTag(text, at, element)) return std::nullopt;
    attributes += element.attributes.size();
    if (attributes > kMaxAttributes || !scope.enter(element)) return std::nullopt;
    element.parent = open.empty() ? -1 : open.back();
    const int index = static_cast<int>(tree.elements.size());
    if (element.parent >= 0) tree.elements[element.parent].children.push_back(index);
    at = element.startEnd;
    if (element.empty) {
      rootClosed = rootClosed || open.empty();
      scope.leave();
    } else {
      open.push_back(index);
    }
    tree.elements.push_back(std::move(element));
  }
  if (!open.empty() || !rootClosed) return std::nullopt;
  return tree;
}

std::string qualified(std::string_view prefix, std::string_view local) {
  return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// The property as an element named `name`, its start tag holding
// `declarations`, where `scope` gives the prefixes in force.
std::string propertyElement(const Tree& tree, int scope, const std::string& name, std::string declarations,
                            Form form, std::string_view value) {
  std::string inner = escaped(value);
  if (form != Form::simple) {
    std::string rdf = tree.prefixFor(scope, kRdf).value_or("");
    if (rdf.empty()) {
      rdf = "rdf";
      declarations += " xmlns:rdf=\"" + std::string(kRdf) + "\"";
    }
    const std::string container = rdf + (form == Form::alternative ? ":Alt" : ":Seq");
    const std::string item = rdf + ":li";
    const std::string language = form == Form::alternative ? " xml:lang=\"x-default\"" : "";
    inner = "<" + container + "><" + item + language + ">" + inner + "</" + item + "></" + container + ">";
  }
  return "<" + name + declarations + ">" + inner + "</" + name + ">";
}

// One change of the packet's text: the bytes from `begin` to `end` become `text`.
struct Edit {
  size_t begin;
  size_t end;
  std::string text;
};

// An item of an array holding text alone.
bool isTextItem(const Tree& tree, int item) {
  return tree.is(item, kRdf, "li") && tree.elements[item].children.empty();
}

// `content` as the whole content of an element.
Edit filled(const Tree& tree, int at, const std::string& content) {
  const Element& element = tree.elements[at];
  if (element.empty) return {element.startEnd - 2, element.startEnd, ">" + content + "</" + std::string(element.name) + ">"};
  return {element.startEnd, element.contentEnd, content};
}

// `content` as the last child of an element, set apart from the one before
// as that one is from its own.
Edit appended(const Tree& tree, int parent, const std::string& content) {
  const Element& element = tree.elements[parent];
  if (element.empty) return filled(tree, parent, content);
  if (element.children.empty()) return {element.startEnd, element.startEnd, content};
  const Element& last = tree.elements[element.children.back()];
  const size_t blanks = tree.blankBefore(last.begin);
  return {last.end, last.end, std::string(tree.text.substr(blanks, last.begin - blanks)) + content};
}

// The one array (of the kind `kind`) the property element `at` holds; -1
// when it holds anything else.
int arrayOf(const Tree& tree, int at, std::string_view kind) {
  const Element& element = tree.elements[at];
  if (element.hasText || element.children.size() != 1 || !tree.is(element.children[0], kRdf, kind)) return -1;
  const std::vector<int>& items = tree.elements[element.children[0]].children;
  const bool plain = std::all_of(items.begin(), items.end(), [&](int item) { return isTextItem(tree, item); });
  return plain ? element.children[0] : -1;
}

// A new value for the property element `at`: in the part that holds it
// where the element has the usual shape, else as a whole new element.
Edit replaced(const Tree& tree, int at, Form form, std::string_view value) {
  const Element& element = tree.elements[at];
  const bool described = std::any_of(element.attributes.begin(), element.attributes.end(),
                                     [&](const Attribute& a) { return tree.inSpace(a.space, kRdf); });
  if (form == Form::simple && element.children.empty() && !described) return filled(tree, at, escaped(value));
  if (const int alt = form == Form::alternative ? arrayOf(tree, at, "Alt") : -1; alt >= 0) {
    // Other languages' items stay: only the default one repeats the entry.
    // An item without a language of its own has the one in force around it.
    const Attribute* around = nullptr;
    for (int e = alt; e >= 0 && !around; e = tree.elements[e].parent) around = tree.attribute(e, kXmlSpace, "lang");
    for (const int item : tree.elements[alt].children) {
      const Attribute* language = tree.attribute(item, kXmlSpace, "lang");
      if (!language) language = around;
      if (language && lowered(decoded(tree.value(*language))) == "x-default") return filled(tree, item, escaped(value));
    }
    // None for the default language: it goes first.
    const Element& container = tree.elements[alt];
    const std::string li = qualified(prefixOf(container.name), "li");
    const std::string item = "<" + li + " xml:lang=\"x-default\">" + escaped(value) + "</" + li + ">";
    return container.empty ? filled(tree, alt, item) : Edit{container.startEnd, container.startEnd, item};
  }
  if (const int seq = form == Form::sequence ? arrayOf(tree, at, "Seq") : -1; seq >= 0) {
    const Element& container = tree.elements[seq];
    if (container.children.size() == 1) return filled(tree, container.children[0], escaped(value));
    const std::string li = qualified(prefixOf(container.name), "li");
    return filled(tree, seq, "<" + li + ">" + escaped(value) + "</" + li + ">");
  }
  // The element's own declarations go along: its name may need them.
  std::string declarations;
  for (const Attribute& a : element.attributes) {
    if (isDeclaration(a)) declarations += tree.text.substr(a.begin, a.end - a.begin);
  }
  return {element.begin, element.end,
          propertyElement(tree, at, std::string(element.name), std::move(declarations), form, value)};
}

// The property added where it is absent: to `holder` when it is a
// description, else to the first one with a prefix for its namespace, else
// to a description of its own about what the others describe.
Edit added(const Tree& tree, int rdf, int holder, const Property& property, std::string_view value) {
  std::optional<std::string> prefix;
  if (holder >= 0) prefix = tree.prefixFor(holder, property.space);
  for (const int child : tree.elements[rdf].children) {
    if (prefix) break;
    if (!tree.is(child, kRdf, "Description")) continue;
    prefix = tree.prefixFor(child, property.space);
    holder = child;
  }
  if (prefix) {
    return appended(tree, holder,
                    propertyElement(tree, holder, qualified(*prefix, property.name), "", property.form, value));
  }
  std::string about;
  for (const int child : tree.elements[rdf].children) {
    const Attribute* attribute = tree.is(child, kRdf, "Description") ? tree.attribute(child, kRdf, "about") : nullptr;
    if (!attribute) continue;
    about = decoded(tree.value(*attribute));
    break;
  }
  std::string declarations;
  std::string rdfPrefix = tree.prefixFor(rdf, kRdf).value_or("");
  if (rdfPrefix.empty()) {
    rdfPrefix = "rdf";
    declarations = " xmlns:rdf=\"" + std::string(kRdf) + "\"";
  }
  declarations += " xmlns:" + std::string(property.prefix) + "=\"" + std::string(property.space) + "\"";
  const std::string description = rdfPrefix + ":Description";
  const std::string inner =
      propertyElement(tree, rdf, qualified(property.prefix, property.name), "", property.form, value);
  return appended(tree, rdf,
                  "<" + description + " " + rdfPrefix + ":about=\"" + escaped(about, Place::attributeValue) + "\"" + declarations + ">" +
                      inner + "</" + description + ">");
}

// The packet with the property set to `value`, or removed for none. An
// absent property is added only when `addWhenAbsent`.
std::optional<std::string> withProperty(std::string_view packet, const Property& property,
                                        const std::optional<std::string>& value, bool addWhenAbsent) {
  const std::optional<Tree> tree = parse(packet);
  if (!tree) return std::nullopt;
  const int rdf = tree->first(kRdf, "RDF");
  if (rdf < 0) return std::nullopt;
  std::vector<Edit> edits;
  bool present = false;
  bool written = false;
  int holder = -1;  // a description that had the property where its form cannot be
  for (const int description : tree->elements[rdf].children) {
    if (!tree->is(description, kRdf, "Description")) continue;
    for (const Attribute& a : tree->elements[description].attributes) {
      if (!tree->attributeIs(a, property.space, property.name)) continue;
      present = true;
      if (value && property.form == Form::simple) {
        edits.push_back({a.valueBegin, a.valueEnd, escaped(*value, Place::attributeValue)});
        written = true;
      } else {
        // An array has no attribute form: its element takes the attribute's place.
        edits.push_back({a.begin, a.end, ""});
        holder = description;
      }
    }
    for (const int child : tree->elements[description].children) {
      if (!tree->is(child, property.space, property.name)) continue;
      present = true;
      if (value) {
        edits.push_back(replaced(*tree, child, property.form, *value));
        written = true;
      } else {
        const Element& element = tree->elements[child];
        edits.push_back({tree->blankBefore(element.begin), element.end, ""});
      }
    }
  }
  if (value && !written && (present || addWhenAbsent)) edits.push_back(added(*tree, rdf, holder, property, *value));

  // Put together front to back: one pass however many edits there are.
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
  std::string text;
  text.reserve(packet.size());
  size_t kept = 0;
  for (const Edit& edit : edits) {
    text += packet.substr(kept, edit.begin - kept);
    text += edit.text;
    kept = edit.end;
  }
  text += packet.substr(kept);
  // Never a packet that does not read back.
  if (!parse(text)) return std::nullopt;
  return text;
}

// Reads `count` digits at `at` into `out`, within [low, high].
bool readNumber(std::string_view text, size_t& at, size_t count, int low, int high, std::string& out) {
  if (at + count > text.size()) return false;
  int number = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!isDigit(static_cast<unsigned char>(text[at + i]))) return false;
    number = number * 10 + (text[at + i] - '0');
  }
  if (number < low || number > high) return false;
  out = std::string(text.substr(at, count));
  at += count;
  return true;
}

bool digitAt(std::string_view text, size_t at) {
  return at < text.size() && isDigit(static_cast<unsigned char>(text[at]));
}

}  // namespace

std::optional<std::string> xmpWithInfoEntries(std::string_view packet,
                                              const std::vector<std::pair<std::string, std::string>>& entries) {
  if (!parse(packet)) return std::nullopt;
  std::optional<std::string> text(packet);
  for (const auto& [key, value] : entries) {
    const Property* property = propertyOfEntry(key);
    if (!property) continue;
    text = withProperty(*text, *property, value.empty() ? std::nullopt : std::optional<std::string>(value), true);
    if (!text) return std::nullopt;
  }
  return text;
}

std::optional<std::string> xmpWithModifyDate(std::string_view packet, std::string_view pdfDate) {
  const std::optional<std::string> date = xmpDateOf(pdfDate);
  if (!date) return std::nullopt;
  std::optional<std::string> text = withProperty(packet, kModifyDate, date, true);
  if (text) text = withProperty(*text, kMetadataDate, date, false);
  return text;
}

std::optional<std::string> xmpDateOf(std::string_view pdfDate) {
  if (pdfDate.substr(0, 2) != "D:") return std::nullopt;
  size_t at = 2;
  std::string year, month, day, hour, minute, second = "00", zoneHours, zoneMinutes = "00";
  if (!readNumber(pdfDate, at, 4, 0, 9999, year)) return std::nullopt;
  std::string date = year;
  // Each further part only where the one before it is given.
  if (digitAt(pdfDate, at)) {
    if (!readNumber(pdfDate, at, 2, 1, 12, month)) return std::nullopt;
    date += "-" + month;
    if (digitAt(pdfDate, at)) {
      if (!readNumber(pdfDate, at, 2, 1, 31, day)) return std::nullopt;
      date += "-" + day;
      if (digitAt(pdfDate, at)) {
        minute = "00";
        if (!readNumber(pdfDate, at, 2, 0, 23, hour)) return std::nullopt;
        if (digitAt(pdfDate, at) && !readNumber(pdfDate, at, 2, 0, 59, minute)) return std::nullopt;
        if (digitAt(pdfDate, at) && !readNumber(pdfDate, at, 2, 0, 59, second)) return std::nullopt;
        date += "T" + hour + ":" + minute + ":" + second;
      }
    }
  }
  if (at == pdfDate.size()) return date;
  const char sign = pdfDate[at++];
  if (sign != 'Z' && sign != '+' && sign != '-') return std::nullopt;
  // The zone's hours and minutes, each with the apostrophe after it optional.
  if (digitAt(pdfDate, at)) {
    if (!readNumber(pdfDate, at, 2, 0, 23, zoneHours)) return std::nullopt;
    if (at < pdfDate.size() && pdfDate[at] == '\'') ++at;
    if (digitAt(pdfDate, at) && !readNumber(pdfDate, at, 2, 0, 59, zoneMinutes)) return std::nullopt;
    if (at < pdfDate.size() && pdfDate[at] == '\'') ++at;
  }
  if (at != pdfDate.size()) return std::nullopt;
  // A zone belongs to a time of day.
  if (hour.empty()) return date;
  if (sign == 'Z') return date + "Z";
  if (zoneHours.empty()) return std::nullopt;
  return date + sign + zoneHours + ":" + zoneMinutes;
}

}  // namespace zelk
