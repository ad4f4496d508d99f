/*
 * Cuts a description into tokens on demand, holding one scanned ahead in current_. The constructor
 * fills it, and Next hands it out and calls Scan again, so a malformed token raises its error when
 * the one before it is consumed. Scan skips blanks and chooses the token type by the first
 * character. Text is consumed through Advance, which keeps index_ and pos_ in step.
 */
#include "ui/reader/tokenizer.h"

#include <charconv>
#include <limits>

#include "ui/errors.h"

namespace ui::reader {

namespace {
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentPart(char c) { return IsIdentStart(c) || IsDigit(c); }
constexpr std::string_view kSymbols = ":=.[],";
}  // namespace

Tokenizer::Tokenizer(std::string_view text, std::string origin)
    : text_(text), origin_(std::move(origin)) {
  // Tested before the first Scan, which would otherwise report only an unexpected byte 0xEF.
  if (text_.starts_with("\xEF\xBB\xBF")) {
    Fail(pos_, "the description starts with a UTF-8 byte-order mark; save it without one");
  }
  current_ = Scan();
}

// Once the text is used up, further calls keep returning End.
Token Tokenizer::Next() {
  Token token = std::move(current_);
  current_ = Scan();
  return token;
}

void Tokenizer::Fail(SourcePos pos, const std::string& what) const {
  throw EFormReadError(origin_, pos.line, pos.column, what);
}

// Reading past the end gives '\0', so callers can look ahead without bounds checks. A NUL byte in
// the text looks the same, which is why Scan tests index_ to find the real end.
char Tokenizer::At(std::size_t offset) const {
  return index_ + offset < text_.size() ? text_[index_ + offset] : '\0';
}

void Tokenizer::Advance() {
  // A CR ends a line unless the LF of a CR LF follows, which ends it instead.
  if (text_[index_] == '\n' || (text_[index_] == '\r' && At(1) != '\n')) {
    ++pos_.line;
    pos_.column = 1;
  } else {
    // Columns count bytes: a tab adds one, a two-byte UTF-8 character adds two.
    ++pos_.column;
  }
  ++index_;
}

Token Tokenizer::Scan() {
  while (index_ < text_.size() &&
         (At(0) == ' ' || At(0) == '\t' || At(0) == '\r' || At(0) == '\n')) {
    Advance();
  }
  Token token;
  token.pos = pos_;
  if (index_ >= text_.size()) return token;  // End

  const char c = At(0);
  if (IsIdentStart(c)) {
    token.kind = TokenKind::Identifier;
    while (IsIdentPart(At(0))) {
      token.text += At(0);
      Advance();
    }
    return token;
  }
  // A '-' starts a number only directly before a digit; `- 5` is rejected as an unexpected
  // character.
  if (IsDigit(c) || (c == '-' && IsDigit(At(1)))) return ScanNumber(token.pos);
  if (c == '\'') return ScanString(token.pos);
  if (kSymbols.find(c) != std::string_view::npos) {
    token.kind = TokenKind::Symbol;
    token.text = std::string(1, c);
    Advance();
    return token;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7F) {
    Fail(pos_, "unexpected byte 0x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) +
                   std::string(1, "0123456789ABCDEF"[byte & 15]));
  }
  Fail(pos_, "unexpected character " + Quote(std::string_view(&text_[index_], 1)));
}

Token Tokenizer::ScanNumber(SourcePos start) {
  std::string digits;
  if (At(0) == '-') {
    digits += '-';
    Advance();
  }
  while (IsDigit(At(0))) {
    digits += At(0);
    Advance();
  }
  // Otherwise `12ab` would split into the integer 12 and the identifier `ab`.
  if (IsIdentStart(At(0))) Fail(pos_, "expected a digit or the end of the number");
  // Parsing into 64 bits lets 2147483648 be read and then refused by the range test; from_chars
  // itself reports numbers too long even for that.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() ||
      value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    Fail(start, "integer " + Quote(digits) + " is out of the 32-bit range");
  }
  Token token;
  token.kind = TokenKind::Integer;
  token.integer = static_cast<std::int32_t>(value);
  token.text = digits;
  token.pos = start;
  return token;
}

Token Tokenizer::ScanString(SourcePos start) {
  Token token;
  token.kind = TokenKind::String;
  token.pos = start;
  Advance();  // opening quote
  for (;;) {
    if (index_ >= text_.size() || At(0) == '\n' || At(0) == '\r') {
      Fail(start, "unterminated string: expected a closing ' on the same line");
    }
    if (At(0) == '\'') {
      // In 'it''s' the first of the doubled quotes is skipped and the second appended, giving
      // it's. A single quote ends the string.
      if (At(1) != '\'') break;
      Advance();  // a doubled quote stands for one
    }
    token.text += At(0);
    Advance();
  }
  Advance();  // closing quote
  return token;
}

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::Identifier:
    case TokenKind::Symbol:
      return Quote(token.text);
    case TokenKind::Integer:
      return "the integer " + token.text;
    case TokenKind::String:
      return "a string";
    case TokenKind::End:
      break;
  }
  return "the end of the description";
}

std::string Quote(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::string quoted(1, '\'');
  quoted.append(text.substr(0, kLongest));
  // With 41 bytes of text, the first 40 are shown, followed by "...' (41 characters)".
  if (text.size() <= kLongest) return quoted.append(1, '\'');
  return quoted.append("...' (").append(std::to_string(text.size())).append(" characters)");
}

}  // namespace ui::reader
