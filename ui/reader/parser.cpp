/*
 * A recursive-descent parser that builds a tree of ObjectNode values with one token of lookahead.
 * ParseObject reads the header, then the properties through ParseProperty and ParseValue, then
 * calls itself for each child. Decisions are made on Peek, and Next consumes a token once its kind
 * is known. Errors throw, so a caller never receives a partial tree.
 */
#include "ui/reader/parser.h"

namespace ui::reader {

namespace {

bool IsSymbol(const Token& token, char symbol) {
  return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

// Keywords arrive as ordinary identifiers and are matched by exact case, so `End` does not close
// an object.
bool IsKeyword(const Token& token, std::string_view keyword) {
  return token.kind == TokenKind::Identifier && token.text == keyword;
}

class Parser {
 public:
  Parser(std::string_view text, const std::string& origin) : tokens_(text, origin) {}

  ObjectNode ParseDescription() {
    ObjectNode root = ParseObject(1);
    if (tokens_.Peek().kind != TokenKind::End) {
      Expected("the end of the description after the outermost 'end'");
    }
    return root;
  }

 private:
  [[noreturn]] void Expected(const std::string& what) {
    tokens_.Fail(tokens_.Peek().pos, "expected " + what + ", found " + Describe(tokens_.Peek()));
  }

  // Keywords pass this test too: in `object end: TForm` the name is `end`.
  Token ExpectIdentifier(const std::string& what) {
    if (tokens_.Peek().kind != TokenKind::Identifier) Expected(what);
    return tokens_.Next();
  }

  void ExpectSymbol(char symbol) {
    if (!IsSymbol(tokens_.Peek(), symbol)) Expected(std::string("'") + symbol + "'");
    tokens_.Next();
  }

  ObjectNode ParseObject(int depth) {
    if (!IsKeyword(tokens_.Peek(), "object")) Expected("'object'");
    // The root has depth 1, so 16 levels pass and the 17th is refused, which bounds the recursion.
    if (depth > kMaxNesting) {
      tokens_.Fail(tokens_.Peek().pos,
                   "objects nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    ObjectNode node;
    node.pos = tokens_.Next().pos;
    node.name = ExpectIdentifier("the object's name").text;
    ExpectSymbol(':');
    node.classPos = tokens_.Peek().pos;
    node.className = ExpectIdentifier("the object's class name").text;

    // Without the two keyword tests, 'object' or 'end' would be taken for a property name and fail
    // at the missing '='.
    while (tokens_.Peek().kind == TokenKind::Identifier && !IsKeyword(tokens_.Peek(), "object") &&
           !IsKeyword(tokens_.Peek(), "end")) {
      node.properties.push_back(ParseProperty());
    }
    while (IsKeyword(tokens_.Peek(), "object")) node.children.push_back(ParseObject(depth + 1));
    const Token& next = tokens_.Peek();
    // With no children, the property loop has already consumed such identifiers; one found here
    // therefore stands after a child.
    if (!node.children.empty() && next.kind == TokenKind::Identifier && !IsKeyword(next, "end")) {
      tokens_.Fail(next.pos, "property " + Quote(next.text) + " follows a child object; " +
                                 "properties come before children");
    }
    if (!IsKeyword(tokens_.Peek(), "end")) {
      if (tokens_.Peek().kind == TokenKind::End) {
        tokens_.Fail(tokens_.Peek().pos, "unterminated object " + Quote(node.name) +
                                             ": expected 'end', found the end of the description");
      }
      Expected(node.children.empty() ? "a property, 'object' or 'end'" : "'object' or 'end'");
    }
    node.endPos = tokens_.Next().pos;
    return node;
  }

  // The caller has already seen an identifier. Dotted parts are joined into one name, so `Brush .
  // Color` also becomes "Brush.Color".
  Property ParseProperty() {
    Property property;
    property.pos = tokens_.Peek().pos;
    property.name = tokens_.Next().text;
    while (IsSymbol(tokens_.Peek(), '.')) {
      tokens_.Next();
      property.name += '.';
      property.name += ExpectIdentifier("a property name after '.'").text;
    }
    ExpectSymbol('=');
    property.value = ParseValue();
    return property;
  }

  Value ParseValue() {
    Value value;
    value.pos = tokens_.Peek().pos;
    // `token` refers to the tokenizer's lookahead, which Next overwrites, so it must not be read
    // after a branch has consumed it.
    const Token& token = tokens_.Peek();
    if (token.kind == TokenKind::Integer) {
      value.kind = Value::Kind::Integer;
      value.integer = tokens_.Next().integer;
    } else if (token.kind == TokenKind::Identifier && !IsKeyword(token, "object") &&
               !IsKeyword(token, "end")) {
      value.kind = Value::Kind::Identifier;
      value.text = tokens_.Next().text;
    } else if (token.kind == TokenKind::String) {
      value.kind = Value::Kind::String;
      value.text = tokens_.Next().text;
    } else if (IsSymbol(token, '[')) {
      value.kind = Value::Kind::Set;
      tokens_.Next();
      // `[]` gives an empty set. After a comma a member is required, so `[a, ]` fails; repeated
      // members are kept as written.
      if (!IsSymbol(tokens_.Peek(), ']')) {
        value.items.push_back(ExpectIdentifier("a set member or ']'").text);
        while (IsSymbol(tokens_.Peek(), ',')) {
          tokens_.Next();
          value.items.push_back(ExpectIdentifier("a set member after ','").text);
        }
      }
      ExpectSymbol(']');
    } else {
      Expected("a value (integer, identifier, 'string' or [set])");
    }
    return value;
  }

  Tokenizer tokens_;
};

}  // namespace

// The tree owns its strings, so `text` has to stay alive only for this call.
ObjectNode Parse(std::string_view text, const std::string& origin) {
  return Parser(text, origin).ParseDescription();
}

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Integer:
      return "an integer";
    case Value::Kind::Identifier:
      return "an identifier";
    case Value::Kind::String:
      return "a string";
    case Value::Kind::Set:
      return "a set";
  }
  return "a value";
}

}  // namespace ui::reader
