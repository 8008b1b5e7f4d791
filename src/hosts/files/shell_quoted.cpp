#include "hosts/files/shell_quoted.h"

#include <locale.h>
#include <wctype.h>

#include <cstdio>

#include "platform/utf8.h"

namespace narrowfont {
namespace {

// The characters a shell reads as more than themselves; '#' and '~' only at the start, '{' and
// '}' only alone, as ls quotes them.
bool IsSpecialToTheShell(char32_t character, std::size_t position, std::size_t size) {
  switch (character) {
    case '#':
    case '~':
      return position == 0;
    case '{':
    case '}':
      return size == 1;
    case ' ':
    case '!':
    case '"':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '`':
    case '|':
      return true;
    default:
      return false;
  }
}

// Inside double quotes these would still be read by the shell.
bool IsSpecialInDoubleQuotes(char32_t character) {
  return character == '"' || character == '$' || character == '`' || character == '\\' ||
         character == '!';
}

// Printable as the C library's UTF-8 locale judges it, whatever locale the program runs in, so
// that the same name prints the same way everywhere.
bool IsPrintable(char32_t character) {
  if (character < 0x20 || character == 0x7F) return false;
  if (character < 0x7F) return true;
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) return character >= 0xA0;
  return iswprint_l(static_cast<wint_t>(character), utf8) != 0;
}

struct Piece {
  std::string_view bytes;
  bool printable;
  char32_t character;
};

// The text cut into characters, each printable or not; a byte that is no UTF-8 is a piece of
// its own that is not printable.
template <typename Visit>
void ForEachPiece(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const Utf8Character first = FirstUtf8Character(text);
    const bool well_formed = !(first.character == 0xFFFD && first.length == 1);
    visit(Piece{text.substr(0, first.length), well_formed && IsPrintable(first.character),
                first.character});
    text.remove_prefix(first.length);
  }
}

// A byte as $'...' shows it: the C escapes by letter, every other one in three octal digits.
void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
  out += octal;
}

}  // namespace

std::string ShellQuoted(std::string_view text, Quotes quotes) {
  if (text.empty()) return "''";
  bool needs_quotes = quotes == Quotes::kAlways;
  bool has_single_quote = false;
  bool fits_double_quotes = true;
  std::size_t position = 0;
  ForEachPiece(text, [&](const Piece& piece) {
    if (!piece.printable) {
      needs_quotes = true;
      fits_double_quotes = false;
    } else {
      needs_quotes = needs_quotes || IsSpecialToTheShell(piece.character, position, text.size());
      has_single_quote = has_single_quote || piece.character == '\'';
      fits_double_quotes = fits_double_quotes && !IsSpecialInDoubleQuotes(piece.character);
    }
    position += piece.bytes.size();
  });
  if (!needs_quotes) return std::string(text);
  if (has_single_quote && fits_double_quotes) {
    std::string out(1, '"');
    out.append(text).push_back('"');
    return out;
  }

  // Single quotes, left for $'...' around each run of what is not printable.
  std::string out = "'";
  bool escaping = false;
  ForEachPiece(text, [&](const Piece& piece) {
    if (piece.printable) {
      if (escaping) out += "''";
      escaping = false;
      if (piece.character == '\'')
        out += "'\\''";
      else
        out += piece.bytes;
      return;
    }
    if (!escaping) out += "'$'";
    escaping = true;
    for (const char byte : piece.bytes) AppendEscaped(out, static_cast<unsigned char>(byte));
  });
  out += "'";
  return out;
}

}  // namespace narrowfont
