// Lexer of the HCL native syntax: a hand-written state machine over bytes.
//
// The scanner keeps a stack of modes: normal (expressions and bodies), quoted
// template, heredoc template and bare template. An interpolation or directive
// pushes a normal mode that counts its braces so that the matching "}" ends
// it. Every byte of the input ends up in exactly one token, except the spaces
// and tabs between tokens of the normal mode.
#include "hcl/syntax/lexer.h"

#include <algorithm>
#include <array>
#include <utf8proc.h>

#include "hcl/syntax/lex_unicode_tables.h"
#include "hcl/syntax/pos.h"

namespace cw::hcl {

namespace {

enum class Mode : uint8_t { Normal, Quoted, Heredoc, Bare };

struct Frame {
  Mode mode;
  // Normal mode inside a template sequence: open braces including the one of
  // "${" / "%{". Zero for the outermost normal mode, which never ends.
  int braces = 0;
  // Heredoc: the marker that ends it.
  std::string_view marker;
  // Heredoc: whether the next literal starts a line of the heredoc's own
  // text, so it may be the closing marker. A stray byte does not change it.
  bool lineStart = true;
};

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isAsciiIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// A table: identifier bytes are the lexer's most frequent test.
constexpr auto kAsciiIdentContinue = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9') || c == '-';
  }
  return t;
}();
bool isAsciiIdentContinue(unsigned char c) { return kAsciiIdentContinue[c]; }

int32_t decode(std::string_view s, int len) {
  utf8proc_int32_t cp = -1;
  if (utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), len, &cp) != len) return -1;
  return cp;
}

bool isIDStart(int32_t cp) { return cp >= 0 && IsUnicodeIDStart(cp); }
bool isIDContinue(int32_t cp) { return cp >= 0 && IsUnicodeIDContinue(cp); }

class Scanner {
 public:
  Scanner(LexResult& out, std::string_view src, FileName filename, Pos start, Mode mode)
      : src_(src), n_(src.size()), filename_(filename), pos_(start), result_(out) {
    stack_.push_back(Frame{mode, 0, {}, true});
    result_.tokens.clear();
    result_.diags = Diagnostics();
    // Roughly one token per five bytes of typical configuration.
    result_.tokens.reserve(n_ / 5 + 8);
  }

  void Run() {
    // A byte order mark at the start of the text is not part of the language;
    // it is skipped without taking a column.
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") {
      p_ = 3;
      pos_.byte += 3;
    }
    while (p_ < n_) {
      switch (stack_.back().mode) {
        case Mode::Normal: normal(); break;
        case Mode::Quoted: quoted(); break;
        case Mode::Heredoc: heredoc(); break;
        case Mode::Bare: bare(); break;
      }
    }
    emit(TokenType::EOF_, 0);
    reportInvalidTokens();
  }

 private:
  unsigned char at(size_t i) const { return i < n_ ? static_cast<unsigned char>(src_[i]) : 0; }
  bool has(size_t i, char c) const { return i < n_ && src_[i] == c; }

  // Appends the token of the next `len` bytes, built in place (a parse
  // makes a token every few bytes), and moves past them; the caller sets
  // the end of its range.
  Token& push(TokenType type, size_t len) {
    len = std::min(len, n_ - p_);
    Token& t = result_.tokens.emplace_back();
    t.type = type;
    t.bytes = std::string_view(src_.data() + p_, len);
    t.range.filename = filename_;
    t.range.start = pos_;
    p_ += len;
    return t;
  }

  void emit(TokenType type, size_t len) {
    Token& t = push(type, len);
    advance(pos_, t.bytes);
    t.range.end = pos_;
  }

  // A token the caller knows to be ASCII without line breaks (operators,
  // numbers, plain identifiers): one column per byte.
  void emitAscii(TokenType type, size_t len) {
    Token& t = push(type, len);
    pos_.column += static_cast<int64_t>(t.bytes.size());
    pos_.byte += static_cast<int64_t>(t.bytes.size());
    t.range.end = pos_;
  }

  // "\n" or "\r\n".
  void emitNewline(size_t len) {
    Token& t = push(TokenType::Newline, len);
    pos_.line++;
    pos_.column = 1;
    pos_.byte += static_cast<int64_t>(t.bytes.size());
    t.range.end = pos_;
  }

  // The common all-ASCII, single-line token needs no cluster analysis.
  static void advance(Pos& pos, std::string_view bytes) {
    for (char c : bytes) {
      auto b = static_cast<unsigned char>(c);
      if (b >= 0x80 || b == '\n') {
        pos = AdvancePos(pos, bytes);
        return;
      }
    }
    pos.column += static_cast<int64_t>(bytes.size());
    pos.byte += static_cast<int64_t>(bytes.size());
  }

  // When the machine has no way to continue (only possible inside heredocs),
  // the rest of the input becomes one invalid token.
  void failRest() { emit(TokenType::Invalid, n_ - p_); }

  // Emits one character that no rule accepts: a whole (loosely) UTF-8
  // encoded character as Invalid, or a single stray byte as BadUTF8.
  void emitInvalidChar() {
    int len = LooseUTF8Length(src_.substr(p_));
    if (len == 0) {
      emit(TokenType::BadUTF8, 1);
    } else {
      emit(TokenType::Invalid, static_cast<size_t>(len));
    }
  }

  // Length of the identifier starting at p, or 0 if none starts there.
  size_t identLength(size_t p, bool* ascii = nullptr) const {
    size_t i = p;
    unsigned char c = at(i);
    if (isAsciiIdentStart(c)) {
      i++;
    } else if (c >= 0x80) {
      if (ascii) *ascii = false;
      int len = LooseUTF8Length(src_.substr(i));
      if (len < 2 || !isIDStart(decode(src_.substr(i), len))) return 0;
      i += static_cast<size_t>(len);
    } else {
      return 0;
    }
    while (i < n_) {
      c = static_cast<unsigned char>(src_[i]);
      if (isAsciiIdentContinue(c)) {
        i++;
      } else if (c >= 0x80) {
        if (ascii) *ascii = false;
        int len = LooseUTF8Length(src_.substr(i));
        if (len < 2 || !isIDContinue(decode(src_.substr(i), len))) break;
        i += static_cast<size_t>(len);
      } else {
        break;
      }
    }
    return i - p;
  }

  void pushSequence(TokenType type) {
    size_t len = has(p_ + 2, '~') ? 3 : 2;
    emit(type, len);
    stack_.push_back(Frame{Mode::Normal, 1, {}, false});
  }

  void closeBrace(bool trim) {
    Frame& f = stack_.back();
    size_t len = trim ? 2 : 1;
    if (f.braces > 0 && --f.braces == 0) {
      emit(TokenType::TemplateSeqEnd, len);
      stack_.pop_back();
      return;
    }
    // "~}" is a sequence end even where no sequence is open; the parser
    // reports it there.
    emit(trim ? TokenType::TemplateSeqEnd : TokenType::CBrace, len);
  }

  void normal() {
    const unsigned char c = at(p_);
    switch (c) {
      case ' ':
      case '\t': {
        size_t i = p_ + 1;
        while (i < n_ && (src_[i] == ' ' || src_[i] == '\t')) i++;
        pos_.column += static_cast<int64_t>(i - p_);
        pos_.byte += static_cast<int64_t>(i - p_);
        p_ = i;
        return;
      }
      case '\n': return emitNewline(1);
      case '\r': return has(p_ + 1, '\n') ? emitNewline(2) : emit(TokenType::Invalid, 1);
      case '#': return lineComment();
      case '/':
        if (has(p_ + 1, '/')) return lineComment();
        if (has(p_ + 1, '*')) {
          size_t end = src_.find("*/", p_ + 2);
          if (end != std::string_view::npos) return emit(TokenType::Comment, end + 2 - p_);
        }
        return emitAscii(TokenType::Slash, 1);
      case '"':
        emitAscii(TokenType::OQuote, 1);
        stack_.push_back(Frame{Mode::Quoted, 0, {}, false});
        return;
      case '<':
        if (has(p_ + 1, '<') && heredocStart()) return;
        return emitAscii(has(p_ + 1, '=') ? TokenType::LessThanEq : TokenType::LessThan, has(p_ + 1, '=') ? 2 : 1);
      case '>':
        return emitAscii(has(p_ + 1, '=') ? TokenType::GreaterThanEq : TokenType::GreaterThan, has(p_ + 1, '=') ? 2 : 1);
      case '=':
        if (has(p_ + 1, '=')) return emitAscii(TokenType::EqualOp, 2);
        if (has(p_ + 1, '>')) return emitAscii(TokenType::FatArrow, 2);
        return emitAscii(TokenType::Equal, 1);
      case '!': return emitAscii(has(p_ + 1, '=') ? TokenType::NotEqual : TokenType::Bang, has(p_ + 1, '=') ? 2 : 1);
      case '&': return emitAscii(has(p_ + 1, '&') ? TokenType::And : TokenType::BitwiseAnd, has(p_ + 1, '&') ? 2 : 1);
      case '|': return emitAscii(has(p_ + 1, '|') ? TokenType::Or : TokenType::BitwiseOr, has(p_ + 1, '|') ? 2 : 1);
      case '^': return emitAscii(TokenType::BitwiseXor, 1);
      case '~':
        if (has(p_ + 1, '}')) return closeBrace(true);
        return emitAscii(TokenType::BitwiseNot, 1);
      case '.':
        if (has(p_ + 1, '.') && has(p_ + 2, '.')) return emitAscii(TokenType::Ellipsis, 3);
        return emitAscii(TokenType::Dot, 1);
      case '{':
        if (stack_.back().braces > 0) stack_.back().braces++;
        return emitAscii(TokenType::OBrace, 1);
      case '}': return closeBrace(false);
      case '[': return emitAscii(TokenType::OBrack, 1);
      case ']': return emitAscii(TokenType::CBrack, 1);
      case '(': return emitAscii(TokenType::OParen, 1);
      case ')': return emitAscii(TokenType::CParen, 1);
      case ',': return emitAscii(TokenType::Comma, 1);
      case ':': return emitAscii(TokenType::Colon, 1);
      case '?': return emitAscii(TokenType::Question, 1);
      case '*': return emitAscii(TokenType::Star, 1);
      case '+': return emitAscii(TokenType::Plus, 1);
      case '-': return emitAscii(TokenType::Minus, 1);
      case '%': return emitAscii(TokenType::Percent, 1);
      case '\'': return emitAscii(TokenType::Apostrophe, 1);
      case '`': return emitAscii(TokenType::Backtick, 1);
      case ';': return emitAscii(TokenType::Semicolon, 1);
      default: break;
    }
    if (isDigit(c)) return number();
    bool ascii = true;
    if (size_t len = identLength(p_, &ascii)) return ascii ? emitAscii(TokenType::Ident, len) : emit(TokenType::Ident, len);
    emitInvalidChar();
  }

  // "#" and "//" comments run to the end of the line and include its '\n'.
  void lineComment() {
    size_t end = src_.find('\n', p_);
    emit(TokenType::Comment, end == std::string_view::npos ? n_ - p_ : end + 1 - p_);
  }

  // A number is a digit followed by digits, dots and exponents ("e", "E",
  // optionally signed, then a digit), not ending in a dot. Malformed shapes
  // such as "1.2.3" stay one token for the parser to reject.
  void number() {
    size_t i = p_ + 1;
    size_t lastGood = i;
    while (i < n_) {
      unsigned char c = at(i);
      if (isDigit(c)) {
        i++;
        lastGood = i;
      } else if (c == '.') {
        i++;
      } else if (c == 'e' || c == 'E') {
        size_t j = i + 1;
        if (has(j, '+') || has(j, '-')) j++;
        if (!isDigit(at(j))) break;
        i = j + 1;
        lastGood = i;
      } else {
        break;
      }
    }
    emitAscii(TokenType::NumberLit, lastGood - p_);
  }

  // "<<" or "<<-", an identifier, then a line break, opens a heredoc.
  bool heredocStart() {
    size_t i = p_ + 2;
    if (has(i, '-')) i++;
    size_t len = identLength(i);
    if (len == 0) return false;
    std::string_view marker = src_.substr(i, len);
    i += len;
    if (has(i, '\n')) {
      i++;
    } else if (has(i, '\r') && has(i + 1, '\n')) {
      i += 2;
    } else {
      return false;
    }
    emit(TokenType::OHeredoc, i - p_);
    stack_.push_back(Frame{Mode::Heredoc, 0, marker, true});
    return true;
  }

  // Inside a quoted template.
  void quoted() {
    const unsigned char c = at(p_);
    switch (c) {
      case '"':
        emit(TokenType::CQuote, 1);
        stack_.pop_back();
        return;
      case '\n':
      case '\r': {
        size_t i = p_ + 1;
        while (i < n_ && (src_[i] == '\n' || src_[i] == '\r')) i++;
        return emit(TokenType::QuotedNewline, i - p_);
      }
      case '$':
      case '%': {
        if (has(p_ + 1, '{')) return pushSequence(c == '$' ? TokenType::TemplateInterp : TokenType::TemplateControl);
        if (p_ + 1 >= n_) return emit(TokenType::Invalid, 1);
        // "$${" and "%%{" are the escapes for a literal "${" / "%{".
        if (at(p_ + 1) == c && has(p_ + 2, '{')) return emit(TokenType::QuotedLit, has(p_ + 3, '~') ? 4 : 3);
        return emit(TokenType::QuotedLit, 1);
      }
      default: break;
    }
    size_t i = p_;
    while (i < n_) {
      unsigned char b = at(i);
      if (b == '"' || b == '$' || b == '%' || b == '\n' || b == '\r') break;
      if (b == '\\') {
        // An escape takes the backslash and the next character together,
        // whatever that character is, except a line break.
        unsigned char e = at(i + 1);
        if (i + 1 >= n_ || e == '\n' || e == '\r') break;
        int len = LooseUTF8Length(src_.substr(i + 1));
        if (len == 0) break;
        i += 1 + static_cast<size_t>(len);
        continue;
      }
      if (b < 0x80) {
        i++;
        continue;
      }
      int len = LooseUTF8Length(src_.substr(i));
      if (len == 0) break;
      i += static_cast<size_t>(len);
    }
    if (i > p_) return emit(TokenType::QuotedLit, i - p_);
    emitInvalidChar();
  }

  // Length of a line break at i ("\n" or "\r\n"), else 0.
  size_t eolLength(size_t i) const {
    if (has(i, '\n')) return 1;
    if (has(i, '\r') && has(i + 1, '\n')) return 2;
    return 0;
  }

  // Template text shared by heredocs and bare templates. A literal token ends
  // at the end of its line (including the line break) or before a "$" or "%".
  // Returns false if the machine is stuck; heredoc() adds the marker check.
  void templateText(Mode mode) {
    const unsigned char c = at(p_);
    bool& lineStart = stack_.back().lineStart;
    if (c == '$' || c == '%') {
      if (p_ + 1 >= n_) return stuckTemplateText(mode);
      if (at(p_ + 1) == '{') {
        lineStart = false;
        return pushSequence(c == '$' ? TokenType::TemplateInterp : TokenType::TemplateControl);
      }
      if (at(p_ + 1) == c && has(p_ + 2, '{')) {
        size_t len = has(p_ + 3, '~') ? 4 : 3;
        size_t eol = eolLength(p_ + len);
        lineStart = eol > 0;
        return emit(TokenType::StringLit, len + eol);
      }
      // A lone "$" or "%" takes the following byte along only when a line
      // break comes right after that byte.
      unsigned char y = at(p_ + 2);
      bool pair = p_ + 2 < n_ && (y == '\n' || y == '\r');
      lineStart = false;
      return emit(TokenType::StringLit, pair ? 2 : 1);
    }
    size_t i = p_;
    while (i < n_) {
      unsigned char b = at(i);
      if (b == '$' || b == '%' || b == '\n' || b == '\r') break;
      if (b < 0x80) {
        i++;
        continue;
      }
      int len = LooseUTF8Length(src_.substr(i));
      if (len == 0) break;
      i += static_cast<size_t>(len);
    }
    size_t eol = eolLength(i);
    if (eol > 0) {
      if (mode == Mode::Heredoc && lineStart && closesHeredoc(p_, i)) {
        emit(TokenType::CHeredoc, i - p_);
        emit(TokenType::Newline, eol);
        stack_.pop_back();
        return;
      }
      lineStart = true;
      return emit(TokenType::StringLit, i + eol - p_);
    }
    if (i > p_) {
      lineStart = false;
      return emit(TokenType::StringLit, i - p_);
    }
    if (c == '\r') return stuckTemplateText(mode);
    emit(TokenType::BadUTF8, 1);
  }

  // Where template text cannot go on (a "$" or "%" at the very end, a lone
  // carriage return): a heredoc's rest is invalid, but the rest of a bare
  // template, which has no closing marker to wait for, is literal text.
  void stuckTemplateText(Mode mode) {
    if (mode != Mode::Bare) return failRest();
    stack_.back().lineStart = false;
    emit(TokenType::StringLit, n_ - p_);
  }

  // A heredoc ends at a line holding only its marker, give or take white
  // space (Unicode white space included) around it.
  bool closesHeredoc(size_t begin, size_t end) const {
    std::string_view line = src_.substr(begin, end - begin);
    std::string_view marker = stack_.back().marker;
    size_t at = line.find(marker);
    if (at == std::string_view::npos) return false;
    return allSpace(line.substr(0, at)) && allSpace(line.substr(at + marker.size()));
  }

  static bool allSpace(std::string_view s) {
    while (!s.empty()) {
      auto b = static_cast<unsigned char>(s[0]);
      if (b < 0x80) {
        if (b != ' ' && (b < '\t' || b > '\r')) return false;
        s.remove_prefix(1);
        continue;
      }
      int len = LooseUTF8Length(s);
      int32_t cp = len >= 2 ? decode(s, len) : -1;
      bool space = cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
                   cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
      if (!space) return false;
      s.remove_prefix(static_cast<size_t>(len));
    }
    return true;
  }

  void heredoc() { templateText(Mode::Heredoc); }
  void bare() { templateText(Mode::Bare); }

  // The lexer's own diagnostics: characters that are never valid. Some are
  // reported once per file so one mistake repeated throughout does not
  // flood the list.
  void reportInvalidTokens() {
    bool toldSemicolon = false, toldBadUTF8 = false;
    // Quote characters come in pairs: the opening one of the first two
    // pairs is reported, then no more.
    int apostrophes = 0, backticks = 0;
    auto reportQuote = [](int& seen) { const int n = seen++; return n == 0 || n == 2; };
    // Bitwise operators are reported a few times, then no more.
    constexpr int kMaxBitwiseReports = 4;
    int toldBitwise = 0;
    for (const Token& t : result_.tokens) {
      const char* summary = nullptr;
      const char* detail = nullptr;
      switch (t.type) {
        case TokenType::BitwiseAnd:
          if (toldBitwise++ >= kMaxBitwiseReports) break;
          summary = "Unsupported operator";
          detail = "Bitwise operators are not supported. Did you mean boolean AND (\"&&\")?";
          break;
        case TokenType::BitwiseOr:
          if (toldBitwise++ >= kMaxBitwiseReports) break;
          summary = "Unsupported operator";
          detail = "Bitwise operators are not supported. Did you mean boolean OR (\"||\")?";
          break;
        case TokenType::BitwiseXor:
          if (toldBitwise++ >= kMaxBitwiseReports) break;
          summary = "Unsupported operator";
          detail = "Bitwise operators are not supported.";
          break;
        case TokenType::BitwiseNot:
          if (toldBitwise++ >= kMaxBitwiseReports) break;
          summary = "Unsupported operator";
          detail = "Bitwise operators are not supported. Did you mean boolean NOT (\"!\")?";
          break;
        case TokenType::Apostrophe:
          if (!reportQuote(apostrophes)) break;
          summary = "Invalid character";
          detail = "Single quotes are not valid. Use double quotes (\") to enclose strings.";
          break;
        case TokenType::Backtick:
          if (!reportQuote(backticks)) break;
          summary = "Invalid character";
          detail =
              "The \"`\" character is not valid. To create a multi-line string, use the \"heredoc\" "
              "syntax, like \"<<EOT\".";
          break;
        case TokenType::Semicolon:
          if (toldSemicolon) break;
          toldSemicolon = true;
          summary = "Invalid character";
          detail =
              "The \";\" character is not valid. Use newlines to separate arguments and blocks, and "
              "commas to separate items in collection values.";
          break;
        case TokenType::BadUTF8:
          if (toldBadUTF8) break;
          toldBadUTF8 = true;
          summary = "Invalid character encoding";
          detail =
              "All input files must be UTF-8 encoded. Ensure that UTF-8 encoding is selected in your "
              "editor.";
          break;
        case TokenType::QuotedNewline:
          summary = "Invalid multi-line string";
          detail =
              "Quoted strings may not be split over multiple lines. To produce a multi-line string, "
              "either use the \\n escape to represent a newline character or use the \"heredoc\" "
              "multi-line template syntax.";
          break;
        case TokenType::Invalid:
          summary = "Invalid character";
          detail = "This character is not used within the language.";
          break;
        default: break;
      }
      if (summary) {
        result_.diags.Add(Diagnostic{Severity::Error, summary, detail, t.range, std::nullopt});
      }
    }
  }

  std::string_view src_;
  size_t n_;
  size_t p_ = 0;
  FileName filename_;
  Pos pos_;
  std::vector<Frame> stack_;
  LexResult& result_;
};

}  // namespace

void LexInto(LexResult& out, LexMode mode, std::string_view src, FileName filename, Pos start) {
  if (static_cast<int64_t>(src.size()) > kMaxSourceBytes - std::max<int64_t>(start.byte, 0)) {
    // Positions would overflow. The whole text becomes one invalid token
    // at the start, so that tools rebuilding text from tokens keep it.
    const Range at{filename, start, start};
    out.tokens.clear();
    out.tokens.push_back(Token{TokenType::Invalid, src, at});
    out.tokens.push_back(Token{TokenType::EOF_, src.substr(src.size()), at});
    out.diags = Diagnostics();
    out.diags.Add(Diagnostic{Severity::Error, "Source too large",
                             "This text is 2 GiB or larger, which is more than this parser supports.", at,
                             std::nullopt});
    return;
  }
  // Configurations and expressions share the token rules; a template starts
  // in literal text.
  Scanner(out, src, filename, start, mode == LexMode::Template ? Mode::Bare : Mode::Normal).Run();
}

LexResult LexConfig(std::string_view src, FileName filename, Pos start) {
  LexResult out;
  LexInto(out, LexMode::Config, src, filename, start);
  return out;
}

LexResult LexExpression(std::string_view src, FileName filename, Pos start) {
  LexResult out;
  LexInto(out, LexMode::Expression, src, filename, start);
  return out;
}

LexResult LexTemplate(std::string_view src, FileName filename, Pos start) {
  LexResult out;
  LexInto(out, LexMode::Template, src, filename, start);
  return out;
}

bool IsValidIdentifier(std::string_view s) {
  if (s.empty()) return false;
  LexResult r = LexExpression(s, FileName());
  return r.tokens.size() == 2 && r.tokens[0].type == TokenType::Ident && r.tokens[0].bytes.size() == s.size();
}

}  // namespace cw::hcl
