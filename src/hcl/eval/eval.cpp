// The expression evaluator: one method per node kind, with the reference's semantics and diagnostics.
#include "hcl/eval/quote.h"
#include "hcl/eval/eval.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hcl/syntax/parser.h"
#include "hcl/eval/convert_if_needed.h"
#include "hcl/eval/plain_reference.h"
#include "hcl/value/convert.h"
#include "hcl/value/operations.h"

namespace cw::hcl {

using namespace syntax;

namespace {

// A backstop below the parser's own nesting limit: each level of nesting
// costs a few evaluator frames, so this keeps the stack bounded even for a
// tree that was built by other means.
constexpr int kMaxEvalDepth = 4 * kMaxNestingDepth;
// Function calls nest through the function machinery (try and can evaluate
// their arguments from inside the call), which costs far more stack per
// level than other nodes; real configurations nest a handful of calls.
constexpr int kMaxCallDepth = 200;

Diagnostic makeDiag(std::string summary, std::string detail, const Range& subject,
                    std::optional<Range> context = std::nullopt) {
  Diagnostic d;
  d.summary = std::move(summary);
  d.detail = std::move(detail);
  d.subject = subject;
  d.context = std::move(context);
  return d;
}

std::string quote(std::string_view s) { return internal::QuoteForMessage(s); }

// The diagnostics of a part added to those of the whole. Nearly every part
// has none, so the common case is settled here without a call.
void appendDiags(Diagnostics& to, Diagnostics&& from) {
  if (!from.empty()) to.Append(std::move(from));
}

bool hasErrors(const Diagnostics& diags) { return !diags.empty() && diags.HasErrors(); }

// Why two result types of a conditional cannot be unified, in the
// reference's words; recursive over the types' structure.
std::string describeMismatch(const Type& t, const Type& f) {
  if (t.FriendlyName() == f.FriendlyName()) {
    if (t.IsObject() && f.IsObject()) {
      for (const ObjectAttribute& a : t.Attributes()) {
        const Type* other = f.AttributeType(a.name);
        if (other == nullptr) {
          return "The 'true' value includes object attribute " + quote(a.name) +
                 ", which is absent in the 'false' value";
        }
        if (!a.type.Equals(*other)) {
          return "Type mismatch for object attribute " + quote(a.name) + ": " + describeMismatch(a.type, *other);
        }
      }
      for (const ObjectAttribute& a : f.Attributes()) {
        if (!t.HasAttribute(a.name)) {
          return "The 'false' value includes object attribute " + quote(a.name) +
                 ", which is absent in the 'true' value";
        }
      }
    } else if (t.IsTuple() && f.IsTuple()) {
      auto te = t.TupleElements();
      auto fe = f.TupleElements();
      if (te.size() != fe.size()) {
        return "The 'true' tuple has length " + std::to_string(te.size()) + ", but the 'false' tuple has length " +
               std::to_string(fe.size());
      }
      for (size_t i = 0; i < te.size(); ++i) {
        if (!te[i].Equals(fe[i])) {
          return "Type mismatch for tuple element " + std::to_string(i) + ": " + describeMismatch(te[i], fe[i]);
        }
      }
    }
  }
  return "The 'true' value is " + t.FriendlyName() + ", but the 'false' value is " + f.FriendlyName();
}

Range startRange(const Expr& e);

// The arguments of one call after `...` expansion: the written expressions,
// then the elements of the expanded value standing where the expanded
// expression stood.
class CallArgs {
 public:
  CallArgs(const FunctionCallExpr& e, const Expr* expanded) : e_(e), expanded_(expanded) {
    fixed_ = e.args.size() - (expanded != nullptr ? 1 : 0);
  }
  void AddElement(Value v) { elements_.push_back(std::move(v)); }

  size_t size() const { return fixed_ + elements_.size(); }
  // The expression of argument i, or nullptr for an element of the expanded value.
  const Expr* expr(size_t i) const { return i < fixed_ ? e_.args[i] : nullptr; }
  // The value of argument i when it is an element of the expanded value.
  const Value& element(size_t i) const { return elements_[i - fixed_]; }
  // The range diagnostics about argument i as a whole point at. Only needed
  // for diagnostics, so it is found on demand.
  Range start(size_t i) const { return i < fixed_ ? startRange(*e_.args[i]) : expanded_->range; }

 private:
  const FunctionCallExpr& e_;
  const Expr* expanded_;
  size_t fixed_ = 0;
  std::vector<Value> elements_;
};

// The argument values of one call, added in order; on the stack for the few
// most calls have, and only as many as are added are ever constructed.
class ArgValues {
 public:
  explicit ArgValues(size_t n) {
    if (n > kInline) heap_.reserve(n);
  }
  ArgValues(const ArgValues&) = delete;
  ArgValues& operator=(const ArgValues&) = delete;
  ~ArgValues() {
    for (size_t i = 0; i < inlineCount_; ++i) inlineAt(i)->~Value();
  }

  void Add(Value&& v) {
    if (heap_.capacity() > 0) {
      heap_.push_back(std::move(v));
    } else {
      new (inlineAt(inlineCount_)) Value(std::move(v));
      ++inlineCount_;
    }
  }
  std::span<const Value> all() const {
    if (heap_.capacity() > 0) return heap_;
    return {std::launder(reinterpret_cast<const Value*>(storage_)), inlineCount_};
  }

 private:
  static constexpr size_t kInline = 4;
  Value* inlineAt(size_t i) { return std::launder(reinterpret_cast<Value*>(storage_)) + i; }

  alignas(Value) unsigned char storage_[kInline * sizeof(Value)];
  size_t inlineCount_ = 0;
  std::vector<Value> heap_;
};

// The parameter types of the operators, and their result types.
Type operandType(Operation op) {
  switch (op) {
    case Operation::LogicalOr:
    case Operation::LogicalAnd:
    case Operation::LogicalNot:
      return Type::Bool();
    case Operation::Equal:
    case Operation::NotEqual:
      return Type::Dynamic();
    default:
      return Type::Number();
  }
}

Type resultType(Operation op) {
  switch (op) {
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Multiply:
    case Operation::Divide:
    case Operation::Modulo:
    case Operation::Negate:
      return Type::Number();
    default:
      return Type::Bool();
  }
}

ValueResult applyBinary(Operation op, const Value& a, const Value& b) {
  switch (op) {
    case Operation::LogicalOr: return Or(a, b);
    case Operation::LogicalAnd: return And(a, b);
    case Operation::Equal: return Equals(a, b);
    case Operation::NotEqual: return NotEquals(a, b);
    case Operation::GreaterThan: return GreaterThan(a, b);
    case Operation::GreaterThanOrEqual: return GreaterThanOrEqualTo(a, b);
    case Operation::LessThan: return LessThan(a, b);
    case Operation::LessThanOrEqual: return LessThanOrEqualTo(a, b);
    case Operation::Add: return Add(a, b);
    case Operation::Subtract: return Subtract(a, b);
    case Operation::Multiply: return Multiply(a, b);
    case Operation::Divide: return Divide(a, b);
    case Operation::Modulo: return Modulo(a, b);
    default: return ValueResult::Fail(ValueError{"unsupported operator", {}});
  }
}

// The (key, value) pairs a `for` expression iterates over: list and tuple
// elements with their indices, set elements as their own keys, map and
// object entries with their names. Without `wantKeys` no key values are
// made (the key is then a null).
template <class F>
void forEachElement(const Value& coll, bool wantKeys, F&& f) {
  const Type& ty = coll.type();
  if (ty.IsList() || ty.IsTuple()) {
    auto elems = coll.Elements();
    for (size_t i = 0; i < elems.size(); ++i) {
      if (!f(wantKeys ? Value::NumberIntVal(static_cast<int64_t>(i)) : Value(), elems[i])) return;
    }
  } else if (ty.IsSet()) {
    for (const Value& e : coll.Elements()) {
      if (!f(wantKeys ? e : Value(), e)) return;
    }
  } else {
    auto entries = coll.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!f(wantKeys ? coll.EntryKey(i) : Value(), entries[i].second)) return;
    }
  }
}

// The string value of text a template built. ASCII text is already in
// normal form, so it is kept as it is rather than copied for normalizing.
Value stringValue(std::string&& text) {
  // Eight bytes at a time: a byte of 0x80 or above sets its top bit.
  const char* p = text.data();
  size_t n = text.size();
  uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  if ((high & 0x8080808080808080ULL) != 0) return Value::StringVal(text);
  return Value::StringValNormalized(std::move(text));
}

// The buffer a template builds its text in: one per level of templates
// nested in templates, kept per thread with its capacity. The text is then
// copied out at its exact size (no allocation at all when it is short),
// instead of growing a new string step by step, a reallocation each time.
class TextBuffer {
 public:
  TextBuffer() : buf_(acquire()) { buf_.clear(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() {
    // A rare huge text does not keep its memory for the thread's lifetime.
    if (buf_.capacity() > kKeepCapacity) std::string().swap(buf_);
    --depth();
  }

  std::string& text() { return buf_; }

 private:
  static constexpr size_t kKeepCapacity = 64 * 1024;
  static std::deque<std::string>& pool() {
    thread_local std::deque<std::string> buffers;  // a deque: growing it moves no buffer in use
    return buffers;
  }
  static size_t& depth() {
    thread_local size_t d = 0;
    return d;
  }
  static std::string& acquire() {
    std::deque<std::string>& buffers = pool();
    size_t& d = depth();
    if (buffers.size() <= d) buffers.emplace_back();
    return buffers[d++];
  }

  std::string& buf_;
};

// A known, unmarked string.
bool isPlainString(const Value& v) { return v.type().IsString() && v.IsKnown() && !v.IsNull() && !v.IsMarked(); }

// The key of an object constructor item written as a bare ASCII name
// (`name = ...`): that name is the key as it is, with no value to build and
// nothing to normalize. "" for any other key.
std::string_view plainKeyName(const Expr& key) {
  const auto* k = key.As<ObjectConsKeyExpr>();
  if (k == nullptr) return {};
  std::string_view name = k->LiteralName();
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
  }
  return name;
}

bool canIterate(const Type& ty) {
  return ty.IsList() || ty.IsTuple() || ty.IsSet() || ty.IsMap() || ty.IsObject();
}

class Evaluator {
 public:
  explicit Evaluator(uint64_t maxSteps) : stepsLeft_(maxSteps) {}

  // Where evaluation stopped because the step budget was spent.
  const std::optional<Range>& exhaustedAt() const { return exhaustedAt_; }
  uint64_t stepsLeft() const { return stepsLeft_; }

  EvalResult eval(const Expr& e, const EvalContext* ctx) {
    // Once the budget is spent every remaining node yields the error
    // recovery value without diagnostics, so the call unwinds quickly; the
    // one diagnostic is added by Evaluate, where try and can cannot hide it.
    if (exhaustedAt_) return {Value::DynamicVal(), {}};
    if (stepsLeft_ == 0) {
      exhaustedAt_ = e.range;
      return {Value::DynamicVal(), {}};
    }
    --stepsLeft_;
    if (depth_ >= kMaxEvalDepth) {
      EvalResult r;
      r.value = Value::DynamicVal();
      r.diags.Add(makeDiag("Nesting too deep", "This expression is nested too deeply to be evaluated.", e.range));
      return r;
    }
    // Leaves, the most frequent nodes, nest nothing: they are answered here
    // without the frame of the dispatch over every kind of node.
    switch (e.kind) {
      case NodeKind::LiteralValueExpr:
        return {static_cast<const LiteralValueExpr&>(e).value, {}};
      case NodeKind::ScopeTraversalExpr:
        return TraverseAbs(static_cast<const ScopeTraversalExpr&>(e).traversal, ctx);
      default:
        break;
    }
    ++depth_;
    EvalResult r = dispatch(e, ctx);
    --depth_;
    return r;
  }

  // The value of a literal, a splat's element or a reference that reaches its
  // value with nothing to report, read where it lives (the tree, a variable
  // table, a value bound for a splat) instead of copied out; it stays there
  // for the rest of the evaluation. Counts as the node's visit, as eval()
  // does. nullptr when the node needs eval(), which then visits it.
  const Value* peek(const Expr& e, const EvalContext* ctx) {
    if (exhaustedAt_ || stepsLeft_ == 0 || depth_ >= kMaxEvalDepth) return nullptr;
    const Value* v = nullptr;
    switch (e.kind) {
      case NodeKind::TemplateExpr: {
        // A quoted string without interpolations: two nodes, the template
        // and its literal, whose value is the template's (see templateExpr).
        const auto& t = static_cast<const TemplateExpr&>(e);
        if (t.parts.size() != 1 || t.parts[0]->kind != NodeKind::LiteralValueExpr) return nullptr;
        if (stepsLeft_ < 2 || depth_ + 1 >= kMaxEvalDepth) return nullptr;
        const Value& literal = static_cast<const LiteralValueExpr&>(*t.parts[0]).value;
        if (!isPlainString(literal)) return nullptr;
        stepsLeft_ -= 2;
        return &literal;
      }
      case NodeKind::LiteralValueExpr:
        v = &static_cast<const LiteralValueExpr&>(e).value;
        break;
      case NodeKind::ScopeTraversalExpr:
        v = internal::PlainReference(static_cast<const ScopeTraversalExpr&>(e).traversal, ctx);
        break;
      case NodeKind::AnonSymbolExpr:
        for (auto it = anon_.rbegin(); it != anon_.rend() && v == nullptr; ++it) {
          if (it->first == &e) v = it->second;
        }
        break;
      default:
        break;
    }
    if (v != nullptr) --stepsLeft_;
    return v;
  }

  // An operand that is only read: its value where it lives when peek() finds
  // it, otherwise evaluated and held here with its diagnostics.
  class Operand {
   public:
    Operand(Evaluator& ev, const Expr& e, const EvalContext* ctx) : value_(ev.peek(e, ctx)) {
      if (value_ == nullptr) {
        held_ = ev.eval(e, ctx);
        value_ = &held_.value;
      }
    }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    const Value& value() const { return *value_; }
    // The diagnostics of evaluating the operand (none when it was read in place).
    Diagnostics& diags() { return held_.diags; }
    // The value as one of its own: moved out when evaluated, else copied.
    Value Take() { return value_ == &held_.value ? std::move(held_.value) : *value_; }

   private:
    const Value* value_;
    EvalResult held_;
  };

 private:
  // One kind of node each. Every case lives in a function of its own that is
  // kept out of line: inlined here, their locals would all be set up on every
  // node's way through.
  EvalResult dispatch(const Expr& e, const EvalContext* ctx) {
    switch (e.kind) {
      case NodeKind::LiteralValueExpr:
        return {static_cast<const LiteralValueExpr&>(e).value, {}};
      case NodeKind::ScopeTraversalExpr:
        return TraverseAbs(static_cast<const ScopeTraversalExpr&>(e).traversal, ctx);
      case NodeKind::RelativeTraversalExpr:
        return relativeTraversal(static_cast<const RelativeTraversalExpr&>(e), ctx);
      case NodeKind::FunctionCallExpr:
        return call(static_cast<const FunctionCallExpr&>(e), ctx);
      case NodeKind::ConditionalExpr:
        return conditional(static_cast<const ConditionalExpr&>(e), ctx);
      case NodeKind::IndexExpr:
        return index(static_cast<const IndexExpr&>(e), ctx);
      case NodeKind::TupleConsExpr:
        return tuple(static_cast<const TupleConsExpr&>(e), ctx);
      case NodeKind::ObjectConsExpr:
        return object(static_cast<const ObjectConsExpr&>(e), ctx);
      case NodeKind::ObjectConsKeyExpr:
        return objectKey(static_cast<const ObjectConsKeyExpr&>(e), ctx);
      case NodeKind::ForExpr:
        return forExpr(static_cast<const ForExpr&>(e), ctx);
      case NodeKind::SplatExpr:
        return splat(static_cast<const SplatExpr&>(e), ctx);
      case NodeKind::AnonSymbolExpr:
        return anonSymbol(e);
      case NodeKind::BinaryOpExpr:
        return binary(static_cast<const BinaryOpExpr&>(e), ctx);
      case NodeKind::UnaryOpExpr:
        return unary(static_cast<const UnaryOpExpr&>(e), ctx);
      case NodeKind::TemplateExpr:
        return templateExpr(static_cast<const TemplateExpr&>(e), ctx);
      case NodeKind::TemplateJoinExpr:
        return templateJoin(static_cast<const TemplateJoinExpr&>(e), ctx);
      case NodeKind::TemplateWrapExpr:
        return eval(*static_cast<const TemplateWrapExpr&>(e).wrapped, ctx);
      case NodeKind::ParenthesesExpr:
        return eval(*static_cast<const ParenthesesExpr&>(e).expr, ctx);
      default:
        return {Value::DynamicVal(), {}};
    }
  }

  // ---- Traversals, indexes, tuples ---------------------------------------------

  [[gnu::noinline]] EvalResult relativeTraversal(const RelativeTraversalExpr& rt, const EvalContext* ctx) {
    Operand src(*this, *rt.source, ctx);
    EvalResult r = TraverseRel(src.value(), rt.traversal);
    appendDiags(src.diags(), std::move(r.diags));
    return {std::move(r.value), std::move(src.diags())};
  }

  [[gnu::noinline]] EvalResult index(const IndexExpr& ie, const EvalContext* ctx) {
    Operand coll(*this, *ie.collection, ctx);
    Operand key(*this, *ie.key, ctx);
    EvalResult r = IndexStep(coll.value(), key.value(), ie.bracket_range);
    appendDiags(coll.diags(), std::move(key.diags()));
    appendDiags(coll.diags(), std::move(r.diags));
    return {std::move(r.value), std::move(coll.diags())};
  }

  [[gnu::noinline]] EvalResult tuple(const TupleConsExpr& tc, const EvalContext* ctx) {
    EvalResult r;
    std::vector<Value> elems;
    elems.reserve(tc.exprs.size());
    for (const Expr* x : tc.exprs) {
      EvalResult er = eval(*x, ctx);
      appendDiags(r.diags, std::move(er.diags));
      elems.push_back(std::move(er.value));
    }
    r.value = Value::TupleVal(std::move(elems));
    return r;
  }

  [[gnu::noinline]] EvalResult objectKey(const ObjectConsKeyExpr& k, const EvalContext* ctx) {
    // A bare dotted name could mean a reference or a literal key with
    // periods; the reference refuses to guess.
    if (!k.force_non_literal && k.wrapped != nullptr) {
      const auto* trav = k.wrapped->As<ScopeTraversalExpr>();
      if (trav != nullptr && trav->traversal.size() > 1) {
        EvalResult r;
        r.value = Value::DynamicVal();
        r.diags.Add(makeDiag("Ambiguous attribute key",
                             "If this expression is intended to be a reference, wrap it in parentheses. If "
                             "it's instead intended as a literal name containing periods, wrap it in quotes to "
                             "create a string literal.",
                             k.range));
        return r;
      }
    }
    std::string_view name = k.LiteralName();
    if (!name.empty()) return {Value::StringVal(name), {}};
    if (k.wrapped == nullptr) return {Value::DynamicVal(), {}};
    return eval(*k.wrapped, ctx);
  }

  EvalResult anonSymbol(const Expr& e) {
    for (auto it = anon_.rbegin(); it != anon_.rend(); ++it) {
      if (it->first == &e) return {*it->second, {}};
    }
    return {Value::DynamicVal(), {}};
  }

  // ---- Function calls -------------------------------------------------------

  // Argument i of a call: its expression evaluated, or the element of the
  // expanded value standing there.
  Value argumentValue(const CallArgs& args, size_t i, const EvalContext* ctx, Diagnostics& diags) {
    if (const Expr* a = args.expr(i)) {
      EvalResult ev = eval(*a, ctx);
      appendDiags(diags, std::move(ev.diags));
      return std::move(ev.value);
    }
    return args.element(i);
  }

  [[gnu::noinline]] EvalResult call(const FunctionCallExpr& e, const EvalContext* ctx) {
    if (callDepth_ >= kMaxCallDepth) {
      EvalResult r;
      r.value = Value::DynamicVal();
      r.diags.Add(makeDiag("Nesting too deep", "Function calls are nested too deeply to be evaluated.", e.range));
      return r;
    }
    ++callDepth_;
    EvalResult r = callUnguarded(e, ctx);
    --callDepth_;
    return r;
  }

  EvalResult callUnguarded(const FunctionCallExpr& e, const EvalContext* ctx) {
    EvalResult out;
    out.value = Value::DynamicVal();
    const Function* f = nullptr;
    bool anyTable = false;
    for (const EvalContext* c = ctx; c != nullptr && f == nullptr; c = c->parent()) {
      const FunctionMap* fns = c->functions();
      if (fns == nullptr) continue;
      anyTable = true;
      auto it = fns->find(e.name);
      if (it != fns->end()) f = &it->second;
    }
    if (f == nullptr) {
      if (!anyTable) {
        out.diags.Add(makeDiag("Function calls not allowed", "Functions may not be called here.", e.range));
        return out;
      }
      // Only the calling context's own functions are offered as hints, so a
      // call inside a `for` body (a child context without functions) gets none.
      std::vector<std::string_view> names;
      if (const FunctionMap* fns = ctx->functions()) {
        for (const auto& [name, fn] : *fns) names.push_back(name);
      }
      std::string hint = NameSuggestion(e.name, names);
      std::string detail = "There is no function named " + quote(e.name) + ".";
      if (!hint.empty()) detail += " Did you mean " + quote(hint) + "?";
      out.diags.Add(makeDiag("Call to unknown function", std::move(detail), e.name_range, e.range));
      return out;
    }

    const Expr* last = e.expand_final && !e.args.empty() ? e.args.back() : nullptr;
    CallArgs args(e, last);
    if (last != nullptr) {
      EvalResult ev = eval(*last, ctx);
      appendDiags(out.diags, std::move(ev.diags));
      const Value& v = ev.value;
      // The type is checked before nullness and knownness: a null or unknown
      // string is as wrong to expand as a known one.
      const Type& ty = v.type();
      if (!ty.IsDynamic() && !(ty.IsList() || ty.IsSet() || ty.IsTuple())) {
        out.diags.Add(makeDiag("Invalid expanding argument value",
                               "The expanding argument (indicated by ...) must be of a tuple, list, or set type.",
                               last->range, e.range));
        return out;
      }
      if (v.IsNull()) {
        out.diags.Add(makeDiag("Invalid expanding argument value",
                               "The expanding argument (indicated by ...) must not be null.", last->range, e.range));
        return out;
      }
      if (!v.IsKnown()) return out;
      Marks marks = v.marks();
      for (const Value& elem : v.Elements()) args.AddElement(marks.empty() ? elem : elem.WithMarks(marks));
    }

    const auto& params = f->params();
    const FunctionParam* varParam = f->var_param();
    if (args.size() < params.size()) {
      const FunctionParam& missing = params[args.size()];
      std::string detail = "Function " + quote(e.name) + " expects" + (varParam ? " at least" : "") + " " +
                           std::to_string(params.size()) + " argument(s). Missing value for " +
                           quote(missing.name) + ".";
      out.diags.Add(makeDiag("Not enough function arguments", std::move(detail), e.close_paren_range, e.range));
      return out;
    }
    if (varParam == nullptr && args.size() > params.size()) {
      std::string detail = "Function " + quote(e.name) + " expects only " + std::to_string(params.size()) +
                           " argument(s).";
      out.diags.Add(makeDiag("Too many function arguments", std::move(detail), args.start(params.size()), e.range));
      return out;
    }

    ArgValues values(args.size());
    std::vector<ArgumentThunk> thunks;
    bool closures = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const FunctionParam& p = *f->ParamFor(i);
      if (p.expression_closure) {
        closures = true;
        values.Add(Value::DynamicVal());
        continue;
      }
      Value v = argumentValue(args, i, ctx, out.diags);
      if (!p.type.IsDynamic()) {
        internal::ConvertedView converted(v, p.type);
        if (!converted) {
          out.diags.Add(makeDiag("Invalid function argument",
                                 "Invalid value for " + quote(p.name) + " parameter: " + converted.error().message + ".",
                                 args.start(i), e.range));
        } else if (!converted.IsOriginal()) {
          v = std::move(converted).Take();
        }
      }
      values.Add(std::move(v));
    }
    if (hasErrors(out.diags)) return out;

    if (closures) {
      thunks.resize(args.size());
      for (size_t i = 0; i < args.size(); ++i) {
        if (!f->ParamFor(i)->expression_closure) continue;
        if (const Expr* a = args.expr(i)) {
          thunks[i] = [this, a, ctx]() -> EvalResult { return eval(*a, ctx); };
        } else {
          const Value* element = &args.element(i);
          thunks[i] = [element]() -> EvalResult { return {*element, {}}; };
        }
      }
    }

    FunctionResult r = f->Call(values.all(), thunks);
    if (r) {
      out.value = std::move(r).value();
      chargeResult(out.value, e.range);
      return out;
    }
    const FunctionError& err = r.error();
    Range callStart = RangeBetween(e.name_range, e.open_paren_range);
    if (err.arg_index >= 0) {
      size_t i = static_cast<size_t>(err.arg_index);
      const FunctionParam* p = f->ParamFor(i);
      if (p != nullptr && i < args.size()) {
        out.diags.Add(makeDiag("Invalid function argument",
                               "Invalid value for " + quote(p->name) + " parameter: " + err.message + ".",
                               args.start(i), e.range));
      } else if (p != nullptr) {
        out.diags.Add(makeDiag("Invalid function argument",
                               "Invalid value for " + quote(p->name) + " parameter: " + err.message + ".", e.range));
      } else {
        out.diags.Add(makeDiag("Error in function call",
                               "Call to function " + quote(e.name) + " failed: " + err.message + ".", callStart,
                               e.range));
      }
      return out;
    }
    out.diags.Add(makeDiag("Error in function call",
                           "Call to function " + quote(e.name) + " failed: " + err.message + ".", callStart, e.range));
    return out;
  }

  // ---- Conditionals -----------------------------------------------------------

  [[gnu::noinline]] EvalResult conditional(const ConditionalExpr& e, const EvalContext* ctx) {
    Operand t(*this, *e.true_result, ctx);
    Operand f(*this, *e.false_result, ctx);
    EvalResult out;
    Type result = Type::Dynamic();
    bool convertTrue = false;
    bool convertFalse = false;
    const Value nullDynamic = Value::Null(Type::Dynamic());
    // A bare `null` on one side takes the type of the other side; a dynamic
    // type on either side leaves the result type open.
    if (t.value().RawEquals(nullDynamic)) {
      result = f.value().type();
      convertTrue = true;
    } else if (f.value().RawEquals(nullDynamic)) {
      result = t.value().type();
      convertFalse = true;
    } else if (t.value().type().IsDynamic() || f.value().type().IsDynamic()) {
      // nothing to convert
    } else if (t.value().type().IsPrimitive() && t.value().type().kind() == f.value().type().kind()) {
      // Two results of one primitive type unify to it as they are.
      result = t.value().type();
    } else {
      Type both[2] = {t.value().type(), f.value().type()};
      auto unified = UnifyUnsafe(both);
      if (!unified) {
        out.value = Value::DynamicVal();
        out.diags.Add(makeDiag("Inconsistent conditional result types",
                               "The true and false result expressions must have consistent types. " +
                                   describeMismatch(t.value().type(), f.value().type()) + ".",
                               RangeBetween(e.true_result->range, e.false_result->range), e.range));
        return out;
      }
      result = *unified;
      convertTrue = !t.value().type().Equals(result);
      convertFalse = !f.value().type().Equals(result);
    }

    Operand c(*this, *e.condition, ctx);
    out.diags = std::move(c.diags());
    const Value& cv = c.value();
    if (cv.IsNull()) {
      out.diags.Add(makeDiag("Null condition",
                             "The condition value is null. Conditions must either be true or false.",
                             e.condition->range, e.range));
      out.value = Value::Unknown(result);
      return out;
    }
    if (!cv.IsKnown()) {
      out.value = Value::Unknown(result).WithMarks(cv.marks());
      return out;
    }
    internal::ConvertedView cond(cv, Type::Bool());
    if (!cond) {
      out.diags.Add(makeDiag("Incorrect condition type", "The condition expression must be of type bool.",
                             e.condition->range, e.range));
      out.value = Value::Unknown(result);
      return out;
    }
    Marks condMarks = cond.value().DeepMarks();
    bool which = cond.value().AsBool();
    Operand& chosen = which ? t : f;
    const Expr* chosenExpr = which ? e.true_result : e.false_result;
    appendDiags(out.diags, std::move(chosen.diags()));
    Value v = chosen.Take();
    if (which ? convertTrue : convertFalse) {
      internal::ConvertedView converted(v, result);
      if (!converted) {
        out.diags.Add(makeDiag("Inconsistent conditional result types",
                               std::string("The ") + (which ? "true" : "false") +
                                   " result value has the wrong type: " + converted.error().message + ".",
                               chosenExpr->range, e.range));
        v = Value::Unknown(result);
      } else if (!converted.IsOriginal()) {
        v = std::move(converted).Take();
      }
    }
    out.value = condMarks.empty() ? std::move(v) : v.WithMarks(condMarks);
    return out;
  }

  // ---- Object constructors ----------------------------------------------------

  [[gnu::noinline]] EvalResult object(const ObjectConsExpr& e, const EvalContext* ctx) {
    EvalResult out;
    std::vector<ValueEntry> attrs;
    attrs.reserve(e.items.size());
    Marks marks;
    bool known = true;
    for (const ObjectConsItem& item : e.items) {
      if (std::string_view name = plainKeyName(*item.key); !name.empty()) {
        EvalResult v = eval(*item.value, ctx);
        appendDiags(out.diags, std::move(v.diags));
        attrs.emplace_back(std::string(name), std::move(v.value));
        continue;
      }
      EvalResult k = eval(*item.key, ctx);
      EvalResult v = eval(*item.value, ctx);
      bool keyFailed = hasErrors(k.diags);
      appendDiags(out.diags, std::move(k.diags));
      appendDiags(out.diags, std::move(v.diags));
      if (keyFailed) {
        known = false;
        continue;
      }
      if (k.value.IsNull()) {
        // The reference points at the value here, not at the key.
        out.diags.Add(makeDiag("Null value as key", "Can't use a null value as a key.", item.value->range));
        known = false;
        continue;
      }
      marks |= k.value.marks();
      if (k.value.IsMarked()) k.value = k.value.Unmarked();
      internal::ConvertedView key(k.value, Type::String());
      if (!key) {
        out.diags.Add(makeDiag("Incorrect key type",
                               "Can't use this value as a key: " + key.error().message + ".", item.key->range));
        known = false;
        continue;
      }
      if (!key.value().IsKnown()) {
        known = false;
        continue;
      }
      attrs.emplace_back(std::string(key.value().AsString()), std::move(v.value));
    }
    if (!known) {
      out.value = Value::DynamicVal();
      return out;
    }
    out.value = Value::ObjectVal(std::move(attrs));
    if (!marks.empty()) out.value = out.value.WithMarks(marks);
    return out;
  }

  // ---- for expressions --------------------------------------------------------

  // Evaluates the `if` clause for one element. Returns false when the element
  // is to be skipped; `known` turns false (and a diagnostic is added the
  // first time) when the clause is null, not a bool or unknown.
  bool includeElement(const ForExpr& e, const EvalContext& child, bool& known, Marks& marks, Diagnostics& diags) {
    if (e.cond_expr == nullptr) return true;
    Operand c(*this, *e.cond_expr, &child);
    appendDiags(diags, std::move(c.diags()));
    if (c.value().IsNull()) {
      if (known) {
        diags.Add(makeDiag("Invalid 'for' condition", "The value of the 'if' clause must not be null.",
                           e.cond_expr->range, e.range));
      }
      known = false;
      return false;
    }
    internal::ConvertedView include(c.value(), Type::Bool());
    if (!include) {
      if (known) {
        diags.Add(makeDiag("Invalid 'for' condition",
                           "The 'if' clause value is invalid: " + include.error().message + ".", e.cond_expr->range,
                           e.range));
      }
      known = false;
      return false;
    }
    if (!include.value().IsKnown()) {
      known = false;
      return false;
    }
    marks |= include.value().marks();
    return include.value().AsBool();
  }

  [[gnu::noinline]] EvalResult forExpr(const ForExpr& e, const EvalContext* ctx) {
    EvalResult out;
    out.value = Value::DynamicVal();
    Operand coll(*this, *e.collection, ctx);
    out.diags = std::move(coll.diags());
    const Value& cv = coll.value();
    if (cv.IsNull()) {
      out.diags.Add(makeDiag("Iteration over null value",
                             "A null value cannot be used as the collection in a 'for' expression.",
                             e.collection->range, e.range));
      return out;
    }
    if (cv.type().IsDynamic()) return out;
    if (!canIterate(cv.type())) {
      out.diags.Add(makeDiag("Iteration over non-iterable value",
                             "A value of type " + cv.type().FriendlyName() +
                                 " cannot be used as the collection in a 'for' expression.",
                             e.collection->range, e.range));
      return out;
    }

    if (!cv.IsKnown()) return out;

    // Iteration variables are rebound in one child context per `for`, which
    // is safe because nothing keeps the context beyond one evaluation.
    EvalContext child = ctx ? ctx->NewChild() : EvalContext();
    VariableMap& vars = child.Variables();
    Value* keySlot = e.key_var.empty() ? nullptr : &vars[std::string(e.key_var)];
    Value* valueSlot = &vars[std::string(e.value_var)];
    if (e.cond_expr != nullptr) {
      // A first look at the condition with placeholder iteration variables
      // catches a wrongly typed condition once, not once per element.
      if (keySlot) *keySlot = Value::DynamicVal();
      *valueSlot = Value::DynamicVal();
      EvalResult c = eval(*e.cond_expr, &child);
      bool failed = hasErrors(c.diags);
      appendDiags(out.diags, std::move(c.diags));
      if (c.value.IsNull()) {
        out.diags.Add(makeDiag("Condition is null", "The value of the 'if' clause must not be null.",
                               e.cond_expr->range, e.range));
        return out;
      }
      internal::ConvertedView conv(c.value, Type::Bool());
      if (!conv) {
        out.diags.Add(makeDiag("Invalid 'for' condition",
                               "The 'if' clause value is invalid: " + conv.error().message + ".",
                               e.cond_expr->range, e.range));
        return out;
      }
      if (failed) return out;
    }
    Marks marks = cv.marks();
    bool known = true;

    if (e.key_expr != nullptr) {
      std::vector<ValueEntry> entries;
      std::vector<std::pair<std::string, std::vector<Value>>> groups;
      // Keys seen so far, for duplicates and groups: a scan of the few
      // keys of a small collection is cheaper than hashing them.
      constexpr size_t kScanLimit = 16;
      const bool scan = cv.Length() <= kScanLimit;
      std::unordered_map<std::string, size_t> index;
      if (!scan) index.reserve(cv.Length());
      entries.reserve(cv.Length());
      auto findOrAdd = [&](const std::string& name, size_t next) -> std::pair<size_t, bool> {
        if (!scan) {
          auto [it, inserted] = index.try_emplace(name, next);
          return {it->second, inserted};
        }
        for (size_t i = 0; i < next; ++i) {
          if ((e.group ? groups[i].first : entries[i].first) == name) return {i, false};
        }
        return {next, true};
      };
      forEachElement(cv, keySlot != nullptr, [&](Value k, const Value& v) {
        if (keySlot) *keySlot = std::move(k);
        *valueSlot = v;
        if (!includeElement(e, child, known, marks, out.diags)) return true;
        Operand kr(*this, *e.key_expr, &child);
        appendDiags(out.diags, std::move(kr.diags()));
        if (kr.value().IsNull()) {
          if (known) {
            out.diags.Add(makeDiag("Invalid object key",
                                   "Key expression in 'for' expression must not produce a null value.",
                                   e.key_expr->range, e.range));
          }
          known = false;
          return true;
        }
        if (!kr.value().IsKnown()) {
          known = false;
          return true;
        }
        internal::ConvertedView key(kr.value(), Type::String());
        if (!key) {
          if (known) {
            out.diags.Add(makeDiag("Invalid object key",
                                   "The key expression produced an invalid result: " + key.error().message + ".",
                                   e.key_expr->range, e.range));
          }
          known = false;
          return true;
        }
        marks |= key.value().marks();
        std::string name(key.value().AsString());
        EvalResult vr = eval(*e.value_expr, &child);
        appendDiags(out.diags, std::move(vr.diags));
        auto [at, inserted] = findOrAdd(name, e.group ? groups.size() : entries.size());
        if (e.group) {
          if (inserted) groups.emplace_back(std::move(name), std::vector<Value>());
          groups[at].second.push_back(std::move(vr.value));
        } else if (!inserted) {
          out.diags.Add(makeDiag("Duplicate object key",
                                 "Two different items produced the key " + quote(name) +
                                     " in this 'for' expression. If duplicates are expected, use the ellipsis (...) "
                                     "after the value expression to enable grouping by key.",
                                 e.key_expr->range, e.range));
        } else {
          entries.emplace_back(std::move(name), std::move(vr.value));
        }
        return true;
      });
      if (!known) {
        out.value = Value::DynamicVal().WithMarks(marks);
        return out;
      }
      if (e.group) {
        entries.reserve(groups.size());
        for (auto& [name, vals] : groups) entries.emplace_back(std::move(name), Value::TupleVal(std::move(vals)));
      }
      out.value = Value::ObjectVal(std::move(entries));
    } else {
      std::vector<Value> elems;
      elems.reserve(cv.Length());
      forEachElement(cv, keySlot != nullptr, [&](Value k, const Value& v) {
        if (keySlot) *keySlot = std::move(k);
        *valueSlot = v;
        if (!includeElement(e, child, known, marks, out.diags)) return true;
        EvalResult vr = eval(*e.value_expr, &child);
        appendDiags(out.diags, std::move(vr.diags));
        elems.push_back(std::move(vr.value));
        return true;
      });
      if (!known) {
        out.value = Value::DynamicVal().WithMarks(marks);
        return out;
      }
      out.value = Value::TupleVal(std::move(elems));
    }
    if (!marks.empty()) out.value = out.value.WithMarks(marks);
    return out;
  }

  // ---- Splats -----------------------------------------------------------------

  // Evaluates the splat's per-element expression with `item` bound to `v`.
  EvalResult each(const SplatExpr& e, const EvalContext* ctx, const Value& v) {
    anon_.emplace_back(e.item, &v);
    EvalResult r = eval(*e.each, ctx);
    anon_.pop_back();
    return r;
  }

  // The result type of a splat over a source of type `ty`, found by
  // evaluating the per-element expression with unknown elements.
  Type splatType(const SplatExpr& e, const EvalContext* ctx, const Type& ty, Diagnostics* diags) {
    if (ty.IsList() || ty.IsSet()) {
      EvalResult r = each(e, ctx, Value::Unknown(ty.ElementType()));
      if (diags) diags->Append(std::move(r.diags));
      return Type::List(r.value.type());
    }
    if (ty.IsTuple()) {
      std::vector<Type> types;
      for (const Type& et : ty.TupleElements()) {
        EvalResult r = each(e, ctx, Value::Unknown(et));
        if (diags) diags->Append(std::move(r.diags));
        types.push_back(r.value.type());
      }
      return Type::Tuple(std::move(types));
    }
    return Type::Dynamic();
  }

  [[gnu::noinline]] EvalResult splat(const SplatExpr& e, const EvalContext* ctx) {
    EvalResult src = eval(*e.source, ctx);
    EvalResult out;
    out.diags = std::move(src.diags);
    out.value = Value::DynamicVal();
    if (hasErrors(out.diags)) return out;
    Value sv = std::move(src.value);
    Type ty = sv.type();
    // Anything that is not a sequence splats as a one-element tuple, and a
    // null one as an empty tuple.
    bool upgrade = !(ty.IsTuple() || ty.IsList() || ty.IsSet());
    if (sv.IsNull()) {
      if (upgrade) {
        out.value = Value::EmptyTupleVal();
        return out;
      }
      out.diags.Add(makeDiag("Splat of null value",
                             "Splat expressions (with the * symbol) cannot be applied to null sequences.",
                             e.source->range, RangeBetween(e.source->range, e.marker_range)));
      return out;
    }
    if (!sv.IsKnown()) {
      // An unknown non-sequence might turn out null (an empty tuple) or not
      // (a one-element tuple), so not even the type is known; the
      // per-element expression is still checked against the element's type.
      if (upgrade) {
        splatType(e, ctx, Type::Tuple({ty}), &out.diags);
        return out;
      }
      out.value = Value::Unknown(splatType(e, ctx, ty, &out.diags));
      return out;
    }
    if (upgrade) {
      std::vector<Value> one;
      one.push_back(std::move(sv));
      sv = Value::TupleVal(std::move(one));
      ty = sv.type();
    }
    Marks marks = sv.marks();
    std::vector<Value> vals;
    vals.reserve(sv.Length());
    bool known = true;
    for (const Value& item : sv.Elements()) {
      EvalResult r = each(e, ctx, item);
      if (hasErrors(r.diags)) known = false;
      appendDiags(out.diags, std::move(r.diags));
      vals.push_back(std::move(r.value));
    }
    if (!known) {
      out.value = Value::Unknown(splatType(e, ctx, ty, nullptr));
      return out;
    }
    if (ty.IsList() || ty.IsSet()) {
      if (vals.empty()) {
        out.value = Value::ListValEmpty(splatType(e, ctx, ty, &out.diags).ElementType());
        return out;
      }
      out.value = listOf(std::move(vals));
    } else {
      out.value = Value::TupleVal(std::move(vals));
    }
    if (!marks.empty()) out.value = out.value.WithMarks(marks);
    return out;
  }

  // A list of the per-element results. They normally share one type; when
  // they do not (a dynamic per-element result), they are unified first.
  Value listOf(std::vector<Value> vals) {
    const Type& first = vals.front().type();
    bool same = true;
    for (const Value& v : vals) {
      if (!v.type().Equals(first)) {
        same = false;
        break;
      }
    }
    if (same) return Value::ListVal(std::move(vals));
    std::vector<Type> types;
    types.reserve(vals.size());
    for (const Value& v : vals) types.push_back(v.type());
    auto unified = UnifyUnsafe(types);
    if (unified) {
      for (Value& v : vals) {
        auto c = internal::ConvertIfNeeded(v, *unified);
        if (!c) return Value::TupleVal(std::move(vals));
        v = std::move(c).value();
      }
      return Value::ListVal(std::move(vals));
    }
    return Value::TupleVal(std::move(vals));
  }

  // ---- Operators --------------------------------------------------------------

  [[gnu::noinline]] EvalResult binary(const BinaryOpExpr& e, const EvalContext* ctx) {
    Operand l(*this, *e.lhs, ctx);
    Operand r(*this, *e.rhs, ctx);
    EvalResult out;
    out.diags = std::move(l.diags());
    appendDiags(out.diags, std::move(r.diags()));
    Type want = operandType(e.op);
    const Value* lp = &l.value();
    const Value* rp = &r.value();
    std::optional<internal::ConvertedView> lc;
    std::optional<internal::ConvertedView> rc;
    if (!want.IsDynamic()) {
      lc.emplace(*lp, want);
      if (!*lc) {
        out.diags.Add(makeDiag("Invalid operand",
                               "Unsuitable value for left operand: " + lc->error().message + ".", e.lhs->range,
                               e.range));
      } else {
        lp = &lc->value();
      }
      rc.emplace(*rp, want);
      if (!*rc) {
        out.diags.Add(makeDiag("Invalid operand",
                               "Unsuitable value for right operand: " + rc->error().message + ".", e.rhs->range,
                               e.range));
      } else {
        rp = &rc->value();
      }
    }
    const Value& lv = *lp;
    const Value& rv = *rp;
    if (hasErrors(out.diags)) {
      out.value = Value::Unknown(resultType(e.op));
      return out;
    }
    bool nullable = e.op == Operation::Equal || e.op == Operation::NotEqual;
    if (!nullable && (lv.IsNull() || rv.IsNull())) {
      out.diags.Add(makeDiag("Operation failed", "Error during operation: argument must not be null.", e.range));
      out.value = Value::Unknown(resultType(e.op));
      return out;
    }
    ValueResult res = applyBinary(e.op, lv, rv);
    if (!res) {
      out.diags.Add(makeDiag("Operation failed", "Error during operation: " + res.error().message + ".", e.range));
      out.value = Value::Unknown(resultType(e.op));
      return out;
    }
    out.value = std::move(res).value();
    return out;
  }

  [[gnu::noinline]] EvalResult unary(const UnaryOpExpr& e, const EvalContext* ctx) {
    Operand operand(*this, *e.operand, ctx);
    EvalResult out;
    out.diags = std::move(operand.diags());
    Type want = operandType(e.op);
    internal::ConvertedView c(operand.value(), want);
    if (!c) {
      out.diags.Add(makeDiag("Invalid operand", "Unsuitable value for unary operand: " + c.error().message + ".",
                             e.operand->range, e.range));
    }
    if (hasErrors(out.diags)) {
      out.value = Value::Unknown(resultType(e.op));
      return out;
    }
    const Value& v = c.value();
    if (v.IsNull()) {
      out.diags.Add(makeDiag("Operation failed", "Error during operation: argument must not be null.", e.range));
      out.value = Value::Unknown(resultType(e.op));
      return out;
    }
    ValueResult res = e.op == Operation::LogicalNot ? Not(v) : Negate(v);
    if (!res) {
      out.diags.Add(makeDiag("Operation failed", "Error during operation: " + res.error().message + ".", e.range));
      out.value = Value::Unknown(resultType(e.op));
      return out;
    }
    out.value = std::move(res).value();
    return out;
  }

  // ---- Templates --------------------------------------------------------------

  [[gnu::noinline]] EvalResult templateExpr(const TemplateExpr& e, const EvalContext* ctx) {
    EvalResult out;
    std::optional<TextBuffer> text;  // taken when there is text to build
    bool known = true;
    Marks marks;
    for (const Expr* part : e.parts) {
      Operand pr(*this, *part, ctx);
      const Value& pv = pr.value();
      // A quoted string without interpolations is one literal part, already
      // in normal form: the text it builds is that very string, so the
      // literal's value is the result, with no text to copy or string to
      // allocate.
      if (e.parts.size() == 1 && part->kind == NodeKind::LiteralValueExpr && pr.diags().empty() && isPlainString(pv)) {
        return {pv, {}};
      }
      appendDiags(out.diags, std::move(pr.diags()));
      if (pv.IsNull()) {
        out.diags.Add(makeDiag("Invalid template interpolation value",
                               "The expression result is null. Cannot include a null value in a string template.",
                               part->range, e.range));
        continue;
      }
      if (!pv.IsKnown()) {
        // Carry on with the other parts for their diagnostics.
        known = false;
        marks |= pv.marks();
        continue;
      }
      internal::ConvertedView s(pv, Type::String());
      if (!s) {
        out.diags.Add(makeDiag("Invalid template interpolation value",
                               "Cannot include the given value in a string template: " + s.error().message + ".",
                               part->range, e.range));
        continue;
      }
      marks |= s.value().marks();
      if (!s.value().IsKnown()) {
        known = false;
        continue;
      }
      if (!text) text.emplace();
      text->text() += s.value().AsString();
    }
    if (text) charge(text->text().size() / kBytesPerStep, e.range);
    out.value = known ? stringValue(text ? std::string(text->text()) : std::string()) : Value::Unknown(Type::String());
    if (!marks.empty()) out.value = out.value.WithMarks(marks);
    return out;
  }

  [[gnu::noinline]] EvalResult templateJoin(const TemplateJoinExpr& e, const EvalContext* ctx) {
    EvalResult out = eval(*e.tuple, ctx);
    Value tuple = std::move(out.value);
    if (tuple.IsNull() || tuple.type().IsDynamic() || !tuple.type().IsTuple() || !tuple.IsKnown()) {
      out.value = Value::Unknown(Type::String()).WithMarks(tuple.marks());
      return out;
    }
    Marks marks = tuple.marks();
    TextBuffer text;
    std::string& buf = text.text();
    for (const Value& v : tuple.Elements()) {
      if (v.IsNull()) {
        out.diags.Add(makeDiag("Invalid template interpolation value",
                               "An iteration result is null. Cannot include a null value in a string template.",
                               e.range));
        continue;
      }
      if (v.type().IsDynamic()) {
        out.value = Value::Unknown(Type::String()).WithMarks(marks);
        return out;
      }
      internal::ConvertedView s(v, Type::String());
      if (!s) {
        out.diags.Add(makeDiag("Invalid template interpolation value",
                               "Cannot include one of the interpolated results into the string template: " +
                                   s.error().message + ".",
                               e.range));
        continue;
      }
      if (!v.IsKnown()) {
        out.value = Value::Unknown(Type::String()).WithMarks(marks);
        return out;
      }
      marks |= s.value().marks();
      buf += s.value().AsString();
    }
    charge(buf.size() / kBytesPerStep, e.range);
    out.value = stringValue(std::string(buf));
    if (!marks.empty()) out.value = out.value.WithMarks(marks);
    return out;
  }

  // Built strings and function results cost steps by their size, so that
  // a few nodes that double a string or call range() over and over are
  // bounded like nodes that repeat work: one step per element, or per
  // kBytesPerStep bytes of text.
  static constexpr uint64_t kBytesPerStep = 64;

  static uint64_t resultCost(const Value& v) {
    if (!v.IsKnown() || v.IsNull()) return 0;
    if (v.type().IsString()) return v.AsString().size() / kBytesPerStep;
    if (v.type().IsPrimitive()) return 0;
    return v.Length();
  }
  void chargeResult(const Value& v, const Range& at) { charge(resultCost(v), at); }
  void charge(uint64_t steps, const Range& at) {
    if (exhaustedAt_) return;
    if (steps > stepsLeft_) {
      stepsLeft_ = 0;
      exhaustedAt_ = at;
      return;
    }
    stepsLeft_ -= steps;
  }

  int depth_ = 0;
  int callDepth_ = 0;
  // Nodes this call may still visit.
  uint64_t stepsLeft_;
  std::optional<Range> exhaustedAt_;
  // Values bound to the element placeholders of the splats being evaluated.
  std::vector<std::pair<const Expr*, const Value*>> anon_;
};

}  // namespace

EvalResult Evaluate(const Expr& expr, const EvalContext* ctx) { return Evaluate(expr, ctx, kMaxEvalSteps); }

EvalResult Evaluate(const Expr& expr, const EvalContext* ctx, uint64_t maxSteps) {
  // A budget shared with other evaluations may leave less than this
  // expression's own bound.
  StepBudget* shared = ctx != nullptr ? ctx->Budget() : nullptr;
  uint64_t limit = maxSteps;
  bool sharedLimits = false;
  if (shared != nullptr && shared->Remaining() < limit) {
    limit = shared->Remaining();
    sharedLimits = true;
  }
  Evaluator ev(limit);
  EvalResult r = ev.eval(expr, ctx);
  if (shared != nullptr) shared->Spend(limit - ev.stepsLeft());
  if (const std::optional<Range>& at = ev.exhaustedAt()) {
    // Whatever was computed after the budget ran out rests on placeholders.
    r.value = Value::DynamicVal();
    if (sharedLimits) {
      r.diags.Add(makeDiag("Expression too complex",
                           "Evaluation stopped here: the expressions evaluated together with this one have used up "
                           "their shared budget of " +
                               std::to_string(shared->Limit()) + " steps.",
                           *at));
    } else {
      r.diags.Add(makeDiag("Expression too complex",
                           "Evaluation stopped here after " + std::to_string(maxSteps) +
                               " steps. The expression nests repetition (splats, 'for' expressions, retried "
                               "alternatives) so deeply that evaluating it in full would take too long.",
                           *at));
    }
  }
  return r;
}

namespace {

// The range the reference highlights when an argument as a whole is wrong:
// the `[` of a tuple constructor, `name(` of a call, the first part of a
// template, the start of the left operand of a binary operation, the marker
// of a splat, ... Recursion is bounded by the tree's height.
Range startRange(const Expr& e) {
  switch (e.kind) {
    case NodeKind::FunctionCallExpr: {
      const auto& c = static_cast<const FunctionCallExpr&>(e);
      return RangeBetween(c.name_range, c.open_paren_range);
    }
    case NodeKind::ConditionalExpr:
      return startRange(*static_cast<const ConditionalExpr&>(e).condition);
    case NodeKind::IndexExpr:
      return static_cast<const IndexExpr&>(e).open_range;
    case NodeKind::TupleConsExpr:
      return static_cast<const TupleConsExpr&>(e).open_range;
    case NodeKind::ObjectConsExpr:
      return static_cast<const ObjectConsExpr&>(e).open_range;
    case NodeKind::ObjectConsKeyExpr: {
      const auto& k = static_cast<const ObjectConsKeyExpr&>(e);
      return k.wrapped ? startRange(*k.wrapped) : e.range;
    }
    case NodeKind::ForExpr:
      return static_cast<const ForExpr&>(e).open_range;
    case NodeKind::SplatExpr:
      return static_cast<const SplatExpr&>(e).marker_range;
    case NodeKind::BinaryOpExpr:
      return startRange(*static_cast<const BinaryOpExpr&>(e).lhs);
    case NodeKind::UnaryOpExpr:
      return static_cast<const UnaryOpExpr&>(e).symbol_range;
    case NodeKind::TemplateExpr: {
      const auto& t = static_cast<const TemplateExpr&>(e);
      return t.parts.empty() ? e.range : startRange(*t.parts.front());
    }
    case NodeKind::TemplateJoinExpr:
      return startRange(*static_cast<const TemplateJoinExpr&>(e).tuple);
    case NodeKind::ParenthesesExpr:
      return startRange(*static_cast<const ParenthesesExpr&>(e).expr);
    default:
      return e.range;
  }
}

}  // namespace

}  // namespace cw::hcl
