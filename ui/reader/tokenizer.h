#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui::reader {

struct SourcePos {
  int line = 1;
  int column = 1;
};

enum class TokenKind { Identifier, Integer, String, Symbol, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // identifier, symbol, or the string's decoded content
  std::int32_t integer = 0;
  SourcePos pos;
};

// Splits a stored window description into tokens: identifiers, integers
// (32-bit, an optional leading '-'), single-quoted strings ('' stands for a
// quote; a string ends on its line) and the symbols : = . [ ] ,
// Lines end with LF, CR LF or a bare CR. Errors are raised as EFormReadError
// naming `origin`.
class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::string origin);

  const Token& Peek() const { return current_; }
  Token Next();
  const std::string& Origin() const { return origin_; }
  [[noreturn]] void Fail(SourcePos pos, const std::string& what) const;

 private:
  Token Scan();
  char At(std::size_t offset) const;
  void Advance();
  Token ScanNumber(SourcePos start);
  Token ScanString(SourcePos start);

  std::string_view text_;
  std::string origin_;
  std::size_t index_ = 0;
  SourcePos pos_;
  Token current_;
};

// Describes a token for messages: 'end', the string 'abc', end of input...
std::string Describe(const Token& token);

// Text from the description, quoted for a message: at most 40 characters of
// it, so that a runaway token cannot flood the message.
std::string Quote(std::string_view text);

}  // namespace ui::reader
