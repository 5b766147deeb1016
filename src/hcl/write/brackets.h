// How a token moves the bracket nesting that the layout and the editable tree both follow.
#pragma once

#include "hcl/syntax/token.h"

namespace cw::hcl::write::internal {

// +1 for a token that opens a nesting level (brackets and template
// interpolation or control openers), -1 for one that closes it, else 0.
inline int BracketChange(TokenType t) {
  switch (t) {
    case TokenType::OBrace:
    case TokenType::OBrack:
    case TokenType::OParen:
    case TokenType::TemplateControl:
    case TokenType::TemplateInterp:
      return 1;
    case TokenType::CBrace:
    case TokenType::CBrack:
    case TokenType::CParen:
    case TokenType::TemplateSeqEnd:
      return -1;
    default:
      return 0;
  }
}

}  // namespace cw::hcl::write::internal
