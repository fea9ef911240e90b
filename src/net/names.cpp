/*
 * Reads and writes names in their two notations, plain and braced. A single scanner handles the
 * braced form both for taking a name off the front of a longer text and for undoing the quoting of
 * a finished one, so the two agree on escapes. The quoting side emits just the escapes which that
 * scanner undoes.
 */
#include "net/names.hpp"

#include "net/failures.hpp"

namespace vesk {

namespace {

constexpr bool is_escapable(char c) { return c == '\\' || c == '{' || c == '}'; }

struct BracedScan {
  std::string name;
  std::size_t end = 0;  // index just past the closing brace
};

// Reads the content of a braced name; text[0] is "{". Nothing when the text
// ends before the closing brace.
std::optional<BracedScan> scan_braced(std::string_view text) {
  BracedScan scan;
  std::size_t i = 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '}') {
      scan.end = i + 1;
      return scan;
    }
    // A backslash counts as an escape only before a backslash or a brace. Before another character
    // it stays in the name: "{a\b}" yields a\b. As the last byte it leaves the name unclosed.
    if (c == '\\') {
      if (i + 1 >= text.size()) return std::nullopt;
      if (is_escapable(text[i + 1])) {
        scan.name += text[i + 1];
        i += 2;
        continue;
      }
    }
    scan.name += c;
    ++i;
  }
  return std::nullopt;
}

std::string_view skip_name_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_name_blank(text[i])) ++i;
  return text.substr(i);
}

}  // namespace

std::optional<NameToken> read_name(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '{') {
    auto scan = scan_braced(text);
    if (!scan) return std::nullopt;
    return NameToken{std::move(scan->name), skip_name_blanks(text.substr(scan->end))};
  }
  std::size_t n = 0;
  while (n < text.size() && is_name_char(text[n])) ++n;
  if (n == 0) return std::nullopt;
  return NameToken{std::string(text.substr(0, n)), skip_name_blanks(text.substr(n))};
}

std::string quote_name(std::string_view name) {
  if (name.empty()) return "{}";
  std::string out;
  out.reserve(name.size() + 2);
  // Escapes are understood only inside braces, so a character that needs one also forces them: a{b
  // becomes {a\{b}, while a b becomes {a b} without an escape.
  bool needs_braces = false;
  for (const char c : name) {
    if (is_escapable(c)) {
      out += '\\';
      needs_braces = true;
    } else if (!is_name_char(c)) {
      needs_braces = true;
    }
    out += c;
  }
  if (!needs_braces) return out;
  return "{" + out + "}";
}

std::string unquote_name(std::string_view written) {
  if (written.empty()) throw FrVesk{};
  if (written[0] != '{') return std::string(written);
  auto scan = scan_braced(written);
  if (!scan) throw FrVesk{};
  return std::move(scan->name);
}

}  // namespace vesk
