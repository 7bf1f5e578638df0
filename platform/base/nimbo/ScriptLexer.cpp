/*
 * Turns one script line into tokens, choosing the kind of each from its first character or two.
 * The string and number readers take the index by reference and move it past what they consumed,
 * so the main loop carries on from there. Malformed text sets a message and answers false at once,
 * leaving the tokens read so far in the vector.
 */
#include "platform/base/nimbo/ScriptLexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// The cast is needed because isalnum is undefined for negative values other than EOF, which bytes
// above 127 become where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The -1 for other characters lets callers use one function as both test and value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a string literal whose opening quote is at line[i]; leaves i after it.
bool ReadString(const std::string& line, size_t& i, std::string* out, std::string* error) {
  ++i;
  while (i < line.size() && line[i] != '"') {
    char c = line[i++];
    if (c != '\\') {
      *out += c;
      continue;
    }
    // A backslash as the last character ends up at the "unterminated string" check below.
    if (i >= line.size()) break;
    char e = line[i++];
    switch (e) {
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'r': *out += '\r'; break;
      case 'a': *out += '\a'; break;
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'v': *out += '\v'; break;
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case '\'': *out += '\''; break;
      case '?': *out += '?'; break;
      // Takes at most two digits, unlike C: \x414 is the character 0x41 followed by a plain 4.
      case 'x': {
        int value = 0, digits = 0;
        while (i < line.size() && digits < 2 && HexDigit(line[i]) >= 0) value = value * 16 + HexDigit(line[i++]), ++digits;
        if (digits == 0) {
          *error = "bad \\x escape";
          return false;
        }
        *out += static_cast<char>(value);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // Up to three octal digits, the first already read: \101 gives 1, 8, then 65.
          int value = e - '0', digits = 1;
          while (i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '7') value = value * 8 + (line[i++] - '0'), ++digits;
          *out += static_cast<char>(value);
        } else {
          *error = std::string("unknown escape \\") + e;
          return false;
        }
    }
  }
  if (i >= line.size()) {
    *error = "unterminated string";
    return false;
  }
  ++i;  // the closing quote
  return true;
}

bool ReadNumber(const std::string& line, size_t& i, ScriptToken* token, std::string* error) {
  size_t start = i;
  if (line[i] == '-' || line[i] == '+') ++i;
  // i is past the sign here, so -0x10 is seen as hex too.
  bool hex = i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X');
  size_t end = i;
  if (hex) {
    end = i + 2;
    while (end < line.size() && HexDigit(line[end]) >= 0) ++end;
  } else {
    // Letters are taken in as well, so 12abc is one bad number and not a number and a word. A sign
    // is part of it only right after an e: 1e-5 is one token, while 1-5 gives 1 and -5.
    while (end < line.size() && (IsWordChar(line[end]) || line[end] == '.' ||
                                 ((line[end] == '-' || line[end] == '+') && (line[end - 1] == 'e' || line[end - 1] == 'E'))))
      ++end;
  }
  std::string text = line.substr(start, end - start);
  token->text = text;
  i = end;
  errno = 0;
  char* stop = nullptr;
  // Hex is left out because e is a digit there: 0x1E is the integer 30.
  bool isFloat = !hex && text.find_first_of(".eE") != std::string::npos;
  // A real with the suffix d is a double; the suffix is not part of the number.
  bool isDouble = isFloat && text.size() > 1 && text.back() == 'd';
  std::string number = isDouble ? text.substr(0, text.size() - 1) : text;  // outlives stop's use below
  if (isFloat) {
    token->kind = isDouble ? ScriptToken::Double : ScriptToken::Float;
    token->real = std::strtod(number.c_str(), &stop);
  } else {
    token->kind = ScriptToken::Integer;
    // Hex words up to 0xFFFFFFFF read as their 32-bit pattern.
    unsigned long long magnitude = std::strtoull(text.c_str() + (text[0] == '-' || text[0] == '+'), &stop, hex ? 16 : 10);
    // strtoull accepts up to 2^64 - 1, but the result must fit a signed long long. Setting errno
    // sends this case through the same check as a real overflow.
    if (!hex && magnitude > 0x7FFFFFFFFFFFFFFFull) errno = ERANGE;
    token->integer = static_cast<long long>(magnitude);
    if (text[0] == '-') token->integer = -token->integer;
  }
  // The conversion must use up the whole text and stay in range, so 1e999 is refused. The length
  // test catches a prefix without digits, such as 0x or +0x.
  if (errno == ERANGE || !stop || *stop != '\0' || (hex && text.size() <= (text[0] == '-' || text[0] == '+' ? 3u : 2u))) {
    // A digit and an upper-case hex letter ("0A", "1F", a byte as byte lists
    // write it) are a word; "2d" stays a malformed double.
    if (!hex && text.size() == 2 && std::isdigit(static_cast<unsigned char>(text[0])) && text[1] >= 'A' &&
        text[1] <= 'F') {
      // Replaces the kind set above: 1E, for one, was first taken for a float because of its E.
      token->kind = ScriptToken::Word;
      return true;
    }
    *error = "bad number " + text;
    return false;
  }
  token->text = text;
  return true;
}

}  // namespace

bool TokenizeScriptLine(const std::string& line, std::vector<ScriptToken>* tokens, std::string* error) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A # inside a string never gets here, as ReadString has consumed it.
    if (c == '#') break;
    ScriptToken token;
    if (c == '"') {
      token.kind = ScriptToken::String;
      if (!ReadString(line, i, &token.text, error)) return false;
    } else if (c == '$') {
      size_t end = i + 1;
      while (end < line.size() && IsWordChar(line[end])) ++end;
      if (end == i + 1) {
        *error = "a variable needs a name";
        return false;
      }
      token.kind = ScriptToken::Variable;
      token.text = line.substr(i + 1, end - i - 1);
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               ((c == '-' || c == '+') && i + 1 < line.size() &&
                (std::isdigit(static_cast<unsigned char>(line[i + 1])) || line[i + 1] == '.'))) {
      // Comes before the word case because digits are word characters too. A point starts a number
      // only after a sign: +.5 is a float, but .5 gives the symbol and the integer 5.
      if (!ReadNumber(line, i, &token, error)) return false;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < line.size() && IsWordChar(line[end])) ++end;
      token.kind = ScriptToken::Word;
      token.text = line.substr(i, end - i);
      i = end;
    } else if (std::string("=.,()[]").find(c) != std::string::npos) {
      token.kind = ScriptToken::Symbol;
      token.text = std::string(1, c);
      ++i;
    } else {
      *error = std::string("unexpected character '") + c + "'";
      return false;
    }
    tokens->push_back(token);
  }
  // A default token has the kind End, so even an empty line yields one token.
  tokens->push_back(ScriptToken{});
  return true;
}
