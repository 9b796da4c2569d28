// A well-formedness check of XML for the plot tests: one root element, nested tags,
// quoted attributes, known entities, UTF-8 text; it also lists the elements it met.
#ifndef VQR_TESTS_VQRDUMP_XML_CHECK_H
#define VQR_TESTS_VQRDUMP_XML_CHECK_H

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace xml_test {

// Walks an XML text once with a single cursor and throws std::runtime_error at the first fault, so
// a returned list means that the text passed. elements() skips a declaration and hands the root
// tag to element(), which calls itself for a child and leaves the cursor after the end tag. name()
// and characters() read on from the shared position. An element joins the shared list when its
// start tag opens, so a parent comes before its children. Comments and CDATA sections are refused,
// since a name must follow '<'.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;  // values with references resolved
  // Pieces around a child are joined: <a>x<b/>y</a> gives "xy" for a.
  std::string text;                               // the text directly inside it
};

// Good for one call of elements(): the position and the list are not reset, so a second call would
// start at the end of the text and fail with "no root element".
class Checker {
 public:
  explicit Checker(const std::string& text) : s(text) {}

  // Every element in document order; throws when the text is not well formed.
  std::vector<Element> elements() {
    if (s.compare(0, 5, "<?xml") == 0) {
      const std::size_t end = s.find("?>");
      if (end == std::string::npos) fail("unterminated declaration");
      at = end + 2;
    }
    space();
    if (at >= s.size() || s[at] != '<') fail("no root element");
    element();
    space();
    if (at != s.size()) fail("text after the root element");
    return found;
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("XML: " + why + " at byte " + std::to_string(at));
  }
  void space() {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  }
  std::string name() {
    const std::size_t start = at;
    while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '-' ||
                             s[at] == ':' || s[at] == '_' || s[at] == '.'))
      ++at;
    if (at == start || std::isdigit(static_cast<unsigned char>(s[start]))) fail("bad name");
    return s.substr(start, at - start);
  }
  // Character data up to stop; references resolved, '<' and bare '&' refused.
  std::string characters(char stop) {
    std::string out;
    while (at < s.size() && s[at] != stop) {
      // Unsigned, because bytes of 0x80 and above could be negative as plain char and then pass
      // for control characters below.
      const unsigned char c = static_cast<unsigned char>(s[at]);
      if (c == '<') fail("'<' in text");
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') fail("control character");
      if (c == '&') {
        const std::size_t end = s.find(';', at);
        if (end == std::string::npos) fail("bare '&'");
        const std::string ref = s.substr(at + 1, end - at - 1);
        static const std::map<std::string, char> named = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        // Numeric references are accepted but not decoded: "&#65;" yields '?', so a test cannot
        // compare the character that one stands for.
        if (named.count(ref))
          out += named.at(ref);
        else if (ref.size() > 1 && ref[0] == '#')
          out += '?';
        else
          fail("unknown entity " + ref);
        at = end + 1;
        continue;
      }
      out += s[at++];
    }
    return out;
  }
  void element() {
    ++at;  // '<'
    // An index, not a reference: a nested element() appends to the vector, which may move its
    // elements.
    const std::size_t index = found.size();
    found.push_back({name(), {}, {}});
    for (;;) {
      // Remembers whether any blank was skipped: "/>" and ">" may follow directly, an attribute
      // may not.
      const std::size_t before = at;
      space();
      if (at >= s.size()) fail("unterminated tag");
      if (s.compare(at, 2, "/>") == 0) {
        at += 2;
        return;
      }
      if (s[at] == '>') {
        ++at;
        break;
      }
      if (at == before) fail("no space before an attribute");
      const std::string attribute = name();
      space();
      if (at >= s.size() || s[at] != '=') fail("'=' expected");
      ++at;
      space();
      if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) fail("unquoted attribute");
      const char quote = s[at++];
      const std::string value = characters(quote);
      // characters() also stops at the end of the text, so its callers must check which of the two
      // it met.
      if (at >= s.size()) fail("unterminated attribute");
      ++at;
      if (!found[index].attributes.emplace(attribute, value).second) fail("repeated attribute");
    }
    for (;;) {
      found[index].text += characters('<');
      if (at >= s.size()) fail("unclosed element " + found[index].name);
      if (s.compare(at, 2, "</") == 0) {
        at += 2;
        if (name() != found[index].name) fail("mismatched end tag");
        space();
        if (at >= s.size() || s[at] != '>') fail("'>' expected");
        ++at;
        return;
      }
      element();
    }
  }

  // Not a copy: the text must outlive the checker.
  const std::string& s;
  std::size_t at = 0;
  std::vector<Element> found;
};

inline std::vector<Element> elements(const std::string& text) { return Checker(text).elements(); }

}  // namespace xml_test

#endif  // VQR_TESTS_VQRDUMP_XML_CHECK_H
