// Reference spellings of token types.
#include "hcl/syntax/token.h"

namespace cw::hcl {

// Each enumerator maps to "Token" followed by its own name, except that EOF_ loses its trailing
// underscore: TokenType::EOF_ gives "TokenEOF". The spellings are string literals, so the returned
// pointer stays valid for the whole program.
const char* TokenTypeName(TokenType t) {
  switch (t) {
    case TokenType::OBrace: return "TokenOBrace";
    case TokenType::CBrace: return "TokenCBrace";
    case TokenType::OBrack: return "TokenOBrack";
    case TokenType::CBrack: return "TokenCBrack";
    case TokenType::OParen: return "TokenOParen";
    case TokenType::CParen: return "TokenCParen";
    case TokenType::OQuote: return "TokenOQuote";
    case TokenType::CQuote: return "TokenCQuote";
    case TokenType::OHeredoc: return "TokenOHeredoc";
    case TokenType::CHeredoc: return "TokenCHeredoc";
    case TokenType::Star: return "TokenStar";
    case TokenType::Slash: return "TokenSlash";
    case TokenType::Plus: return "TokenPlus";
    case TokenType::Minus: return "TokenMinus";
    case TokenType::Percent: return "TokenPercent";
    case TokenType::Equal: return "TokenEqual";
    case TokenType::EqualOp: return "TokenEqualOp";
    case TokenType::NotEqual: return "TokenNotEqual";
    case TokenType::LessThan: return "TokenLessThan";
    case TokenType::LessThanEq: return "TokenLessThanEq";
    case TokenType::GreaterThan: return "TokenGreaterThan";
    case TokenType::GreaterThanEq: return "TokenGreaterThanEq";
    case TokenType::And: return "TokenAnd";
    case TokenType::Or: return "TokenOr";
    case TokenType::Bang: return "TokenBang";
    case TokenType::Dot: return "TokenDot";
    case TokenType::Comma: return "TokenComma";
    case TokenType::Ellipsis: return "TokenEllipsis";
    case TokenType::FatArrow: return "TokenFatArrow";
    case TokenType::Question: return "TokenQuestion";
    case TokenType::Colon: return "TokenColon";
    case TokenType::TemplateInterp: return "TokenTemplateInterp";
    case TokenType::TemplateControl: return "TokenTemplateControl";
    case TokenType::TemplateSeqEnd: return "TokenTemplateSeqEnd";
    case TokenType::QuotedLit: return "TokenQuotedLit";
    case TokenType::StringLit: return "TokenStringLit";
    case TokenType::NumberLit: return "TokenNumberLit";
    case TokenType::Ident: return "TokenIdent";
    case TokenType::Comment: return "TokenComment";
    case TokenType::Newline: return "TokenNewline";
    case TokenType::EOF_: return "TokenEOF";
    case TokenType::BitwiseAnd: return "TokenBitwiseAnd";
    case TokenType::BitwiseOr: return "TokenBitwiseOr";
    case TokenType::BitwiseNot: return "TokenBitwiseNot";
    case TokenType::BitwiseXor: return "TokenBitwiseXor";
    case TokenType::StarStar: return "TokenStarStar";
    case TokenType::Apostrophe: return "TokenApostrophe";
    case TokenType::Backtick: return "TokenBacktick";
    case TokenType::Semicolon: return "TokenSemicolon";
    case TokenType::Tabs: return "TokenTabs";
    case TokenType::Invalid: return "TokenInvalid";
    case TokenType::BadUTF8: return "TokenBadUTF8";
    case TokenType::QuotedNewline: return "TokenQuotedNewline";
    // Nil is spelled like any other type even though the lexer never produces it, so an unset
    // token prints as TokenNil.
    case TokenType::Nil: return "TokenNil";
  }
  // Reached only for a value outside the enumerators, such as one cast from an arbitrary uint8_t.
  // It reuses Nil's spelling so the result is never null.
  return "TokenNil";
}

}  // namespace cw::hcl
