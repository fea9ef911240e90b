#pragma once
// Names of places, transitions, labels and nets. A name is any byte string;
// the notations write it either plain (name characters only) or braced, with
// "\\", "\{" and "\}" escaping inside the braces. Dictionaries hold the plain
// text; the analysed net and every output hold the quoted form.
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// A-Z a-z 0-9 ' _ (no byte of 0x80 or above).
constexpr bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'' || c == '_';
}

// The blank set of the line readers: space, tab, line feed, carriage return.
constexpr bool is_name_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name read from the front of a text, with what follows it once the blanks
// directly after it are skipped. `rest` views the text that was scanned.
struct NameToken {
  std::string name;
  std::string_view rest;
};

// Nothing for an empty text, a first byte that starts no name (blanks
// included), and a braced name without its closing brace.
std::optional<NameToken> read_name(std::string_view text);

// The name unchanged when it is a plain name, else its braced form; "{}" for
// the empty name. read_name of the result gives the name back.
std::string quote_name(std::string_view name);

// The plain text of a written name. A text not starting with "{" is returned
// unchanged; after the first unescaped "}" nothing is read. Raises FrVesk for
// the empty text and an unclosed brace.
std::string unquote_name(std::string_view written);

}  // namespace vesk
