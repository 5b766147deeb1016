// The eval command's TEST SET of functions (not the function library): just
// enough of the standard functions, with their reference semantics, to drive
// the evaluator's golden tests through calls, conversions and errors.
#include "eval_testfuncs.h"

#include <utf8proc.h>

#include <string>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/eval/tryfunc.h"
#include "hcl/syntax/parser.h"
#include "hcl/value/convert.h"
#include "hcl/value/operations.h"
#include "oracle_json.h"
#include "value_json.h"

namespace hcltool {

using namespace cw::hcl;

namespace {

using TypeResult = Result<Type, FunctionError>;

FunctionParam param(const char* name, Type type) {
  FunctionParam p;
  p.name = name;
  p.type = std::move(type);
  return p;
}

std::string quoteGo(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Maps every code point of s through f (simple case mapping, as the
// reference's string functions do); invalid UTF-8 bytes pass unchanged.
std::string mapCase(std::string_view s, utf8proc_int32_t (*f)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      out += static_cast<char>(*p);
      ++p;
      --left;
      continue;
    }
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t m = utf8proc_encode_char(f(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

Function caseFunction(utf8proc_int32_t (*f)(utf8proc_int32_t)) {
  FunctionSpec s;
  s.params.push_back(param("str", Type::String()));
  s.return_type = Type::String();
  s.impl = [f](const FunctionArgs& a) -> FunctionResult {
    return Value::StringVal(mapCase(a[0].AsString(), f));
  };
  return Function(std::move(s));
}

Function lengthFunction() {
  FunctionSpec s;
  FunctionParam p = param("collection", Type::Dynamic());
  p.allow_dynamic_type = p.allow_unknown = p.allow_marked = true;
  s.params.push_back(p);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    if (!(t.IsTuple() || t.IsList() || t.IsMap() || t.IsSet() || t.IsDynamic())) {
      return TypeResult::Fail(FunctionError::Call("collection must be a list, a map or a tuple"));
    }
    return Type::Number();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    if (a[0].type().IsDynamic()) return Value::Unknown(Type::Number());
    auto r = Length(a[0]);
    if (!r) return FunctionResult::Fail(FunctionError::Call(r.error().message));
    return r.value();
  };
  return Function(std::move(s));
}

Function concatFunction() {
  FunctionSpec s;
  FunctionParam p = param("seqs", Type::Dynamic());
  p.allow_marked = true;
  s.var_param = p;
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (a.size() == 0) return TypeResult::Fail(FunctionError::Call("at least one argument is required"));
    bool allLists = true;
    std::vector<Type> tys;
    for (const Value& v : a.values) {
      if (!v.type().IsList()) allLists = false;
      tys.push_back(v.type());
    }
    if (allLists) {
      if (auto t = UnifyUnsafe(tys)) return *t;
    }
    std::vector<Type> etys;
    for (size_t i = 0; i < a.size(); ++i) {
      const Type& t = a[i].type();
      if (t.IsTuple()) {
        for (const Type& e : t.TupleElements()) etys.push_back(e);
      } else if (t.IsList()) {
        if (!a[i].IsKnown()) return Type::Dynamic();
        for (size_t j = 0; j < a[i].Length(); ++j) etys.push_back(t.ElementType());
      } else {
        return TypeResult::Fail(FunctionError::Arg(
            static_cast<int>(i), "all arguments must be lists or tuples; got " + t.FriendlyName()));
      }
    }
    return Type::Tuple(std::move(etys));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::vector<Value> vals;
    Marks marks;
    for (size_t i = 0; i < a.size(); ++i) {
      Value seq = a[i];
      if (a.return_type.IsList()) {
        auto c = Convert(seq, a.return_type);
        if (!c) return FunctionResult::Fail(FunctionError::Arg(static_cast<int>(i), c.error().message));
        seq = c.value();
      }
      marks |= seq.marks();
      for (const Value& e : seq.Elements()) vals.push_back(e);
    }
    Value out;
    if (a.return_type.IsList()) {
      out = vals.empty() ? Value::ListValEmpty(a.return_type.ElementType()) : Value::ListVal(std::move(vals));
    } else {
      out = Value::TupleVal(std::move(vals));
    }
    return marks.empty() ? out : out.WithMarks(marks);
  };
  return Function(std::move(s));
}

Function joinFunction() {
  FunctionSpec s;
  s.params.push_back(param("separator", Type::String()));
  s.var_param = param("lists", Type::List(Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    if (a.size() < 2) return FunctionResult::Fail(FunctionError::Call("at least one list is required"));
    for (size_t i = 1; i < a.size(); ++i) {
      if (!a[i].IsWhollyKnown()) return Value::Unknown(Type::String());
    }
    std::string out;
    bool first = true;
    for (size_t i = 1; i < a.size(); ++i) {
      size_t ei = 0;
      for (const Value& e : a[i].Elements()) {
        if (e.IsNull()) {
          std::string msg = a.size() > 2 ? "element " + std::to_string(ei) + " of list " + std::to_string(i) +
                                               " is null; cannot concatenate null values"
                                         : "element " + std::to_string(ei) + " is null; cannot concatenate null values";
          return FunctionResult::Fail(FunctionError::Arg(static_cast<int>(i), msg));
        }
        if (!first) out += a[0].AsString();
        out += e.AsString();
        first = false;
        ++ei;
      }
    }
    return Value::StringVal(out);
  };
  return Function(std::move(s));
}

Function extremeFunction(bool wantMax) {
  FunctionSpec s;
  FunctionParam p = param("numbers", Type::Number());
  p.allow_dynamic_type = true;
  s.var_param = p;
  s.return_type = Type::Number();
  s.impl = [wantMax](const FunctionArgs& a) -> FunctionResult {
    if (a.size() == 0) return FunctionResult::Fail(FunctionError::Call("must pass at least one number"));
    Value best = a[0];
    for (size_t i = 1; i < a.size(); ++i) {
      int c = a[i].AsNumber().Compare(best.AsNumber());
      if (wantMax ? c > 0 : c < 0) best = a[i];
    }
    return best;
  };
  return Function(std::move(s));
}

Function absFunction() {
  FunctionSpec s;
  FunctionParam p = param("num", Type::Number());
  p.allow_dynamic_type = p.allow_marked = true;
  s.params.push_back(p);
  s.return_type = Type::Number();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    return Value::NumberVal(a[0].AsNumber().Abs()).WithMarks(a[0].marks());
  };
  return Function(std::move(s));
}

// tostring, tonumber, ...: conversion to `want`, refusing what cannot convert.
Function toFunction(Type want) {
  FunctionSpec s;
  FunctionParam p = param("v", Type::Dynamic());
  p.allow_null = p.allow_marked = true;
  s.params.push_back(p);
  s.type_rule = [want](const FunctionArgs& a) -> TypeResult {
    const Type& got = a[0].type();
    if (got.Equals(want) || CanConvert(got, want)) return want;
    if (got.IsTuple() && want.IsTuple()) {
      return TypeResult::Fail(FunctionError::Arg(0, "incompatible tuple type for conversion: " + MismatchMessage(got, want)));
    }
    if (got.IsObject() && want.IsObject()) {
      return TypeResult::Fail(FunctionError::Arg(0, "incompatible object type for conversion: " + MismatchMessage(got, want)));
    }
    return TypeResult::Fail(
        FunctionError::Arg(0, "cannot convert " + got.FriendlyName() + " to " + want.FriendlyNameForConstraint()));
  };
  s.impl = [want](const FunctionArgs& a) -> FunctionResult {
    auto r = Convert(a[0], a.return_type);
    if (r) return r.value();
    Value v = a[0].UnmarkedDeep();
    const Type& got = v.type();
    std::string msg;
    if (got.IsString() && want.IsNumber()) {
      msg = "cannot convert " + quoteGo(v.AsString()) + " to " + want.FriendlyNameForConstraint() +
            "; given string must be a decimal representation of a number";
    } else if (got.IsString() && want.IsBool()) {
      msg = "cannot convert " + quoteGo(v.AsString()) + " to " + want.FriendlyNameForConstraint() +
            "; only the strings \"true\" or \"false\" are allowed";
    } else {
      msg = "cannot convert " + got.FriendlyName() + " to " + want.FriendlyNameForConstraint();
    }
    return FunctionResult::Fail(FunctionError::Arg(0, msg));
  };
  return Function(std::move(s));
}

Function coalesceFunction() {
  FunctionSpec s;
  FunctionParam p = param("vals", Type::Dynamic());
  p.allow_unknown = p.allow_dynamic_type = p.allow_null = true;
  s.var_param = p;
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    std::vector<Type> tys;
    for (const Value& v : a.values) tys.push_back(v.type());
    auto t = UnifyUnsafe(tys);
    if (!t) return TypeResult::Fail(FunctionError::Call("all arguments must have the same type"));
    return *t;
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    for (const Value& v : a.values) {
      auto c = Convert(v, a.return_type);
      if (!c) continue;
      if (!c.value().IsKnown()) return Value::Unknown(a.return_type);
      if (c.value().IsNull()) continue;
      return c.value();
    }
    return FunctionResult::Fail(FunctionError::Call("no non-null arguments"));
  };
  return Function(std::move(s));
}

Function elementFunction() {
  FunctionSpec s;
  s.params.push_back(param("list", Type::Dynamic()));
  s.params.push_back(param("index", Type::Number()));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (a[1].IsKnown() && a[1].AsNumber().Sign() < 0) {
      return TypeResult::Fail(FunctionError::Call("cannot use element function with a negative index"));
    }
    const Type& t = a[0].type();
    if (t.IsList()) return t.ElementType();
    if (t.IsTuple()) {
      if (!a[1].IsKnown()) return Type::Dynamic();
      auto idx = ToInt64(a[1]);
      if (!idx) return TypeResult::Fail(FunctionError::Call("invalid index: " + idx.error()));
      auto etys = t.TupleElements();
      if (etys.empty()) return TypeResult::Fail(FunctionError::Call("cannot use element function with an empty list"));
      return etys[static_cast<size_t>(idx.value() % static_cast<int64_t>(etys.size()))];
    }
    return TypeResult::Fail(FunctionError::Call("cannot read elements from " + t.FriendlyName()));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    auto idx = ToInt64(a[1]);
    if (!idx) return FunctionResult::Fail(FunctionError::Call("invalid index: " + idx.error()));
    if (idx.value() < 0) return FunctionResult::Fail(FunctionError::Call("cannot use element function with a negative index"));
    size_t len = a[0].Length();
    if (len == 0) return FunctionResult::Fail(FunctionError::Call("cannot use element function with an empty list"));
    return a[0].Elements()[static_cast<size_t>(idx.value()) % len];
  };
  return Function(std::move(s));
}

Function keysFunction() {
  FunctionSpec s;
  FunctionParam p = param("inputMap", Type::Dynamic());
  p.allow_unknown = p.allow_marked = true;
  s.params.push_back(p);
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    if (t.IsMap()) return Type::List(Type::String());
    if (t.IsObject()) return Type::Tuple(std::vector<Type>(t.Attributes().size(), Type::String()));
    return TypeResult::Fail(FunctionError::Arg(0, "must have map or object type"));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value& m = a[0];
    std::vector<Value> keys;
    if (m.type().IsObject()) {
      for (const ObjectAttribute& at : m.type().Attributes()) keys.push_back(Value::StringVal(at.name));
      return Value::TupleVal(std::move(keys)).WithMarks(m.marks());
    }
    if (!m.IsKnown()) return Value::Unknown(a.return_type).WithMarks(m.marks());
    for (const ValueEntry& e : m.Entries()) keys.push_back(Value::StringVal(e.first));
    if (keys.empty()) return Value::ListValEmpty(Type::String()).WithMarks(m.marks());
    return Value::ListVal(std::move(keys)).WithMarks(m.marks());
  };
  return Function(std::move(s));
}

Function lookupFunction() {
  FunctionSpec s;
  s.params.push_back(param("inputMap", Type::Dynamic()));
  s.params.push_back(param("key", Type::String()));
  s.params.push_back(param("default", Type::Dynamic()));
  for (auto& p : s.params) p.allow_marked = true;
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    const Type& t = a[0].type();
    if (t.IsObject()) {
      if (!a[1].IsKnown()) return Type::Dynamic();
      if (const Type* at = t.AttributeType(a[1].AsString())) return *at;
      return a[2].type();
    }
    if (t.IsMap()) {
      if (!Convert(a[2], t.ElementType())) {
        return TypeResult::Fail(FunctionError::Arg(2, "the default value must have the same type as the map elements"));
      }
      return t.ElementType();
    }
    return TypeResult::Fail(FunctionError::Arg(0, "lookup() requires a map as the first argument"));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value& m = a[0];
    if (!m.IsWhollyKnown()) return Value::Unknown(a.return_type);
    if (const Value* v = m.Find(a[1].AsString())) return *v;
    auto d = Convert(a[2], a.return_type);
    if (!d) return FunctionResult::Fail(FunctionError::Call(d.error().message));
    return d.value();
  };
  return Function(std::move(s));
}

Function splitFunction() {
  FunctionSpec s;
  s.params.push_back(param("separator", Type::String()));
  s.params.push_back(param("str", Type::String()));
  s.return_type = Type::List(Type::String());
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::string_view sep = a[0].AsString();
    std::string_view str = a[1].AsString();
    std::vector<Value> parts;
    if (sep.empty()) {
      // One element per UTF-8 sequence.
      for (size_t i = 0; i < str.size();) {
        size_t n = 1;
        while (i + n < str.size() && (static_cast<unsigned char>(str[i + n]) & 0xC0) == 0x80) ++n;
        parts.push_back(Value::StringVal(str.substr(i, n)));
        i += n;
      }
      if (parts.empty()) return Value::ListValEmpty(Type::String());
      return Value::ListVal(std::move(parts));
    }
    size_t start = 0;
    while (true) {
      size_t pos = str.find(sep, start);
      if (pos == std::string_view::npos) break;
      parts.push_back(Value::StringVal(str.substr(start, pos - start)));
      start = pos + sep.size();
    }
    parts.push_back(Value::StringVal(str.substr(start)));
    return Value::ListVal(std::move(parts));
  };
  return Function(std::move(s));
}

}  // namespace

void AddTestFunctions(EvalContext& ctx) {
  FunctionMap& f = ctx.Functions();
  f["upper"] = caseFunction(utf8proc_toupper);
  f["lower"] = caseFunction(utf8proc_tolower);
  f["length"] = lengthFunction();
  f["concat"] = concatFunction();
  f["join"] = joinFunction();
  f["max"] = extremeFunction(true);
  f["min"] = extremeFunction(false);
  f["abs"] = absFunction();
  f["tostring"] = toFunction(Type::String());
  f["tonumber"] = toFunction(Type::Number());
  f["tobool"] = toFunction(Type::Bool());
  f["tolist"] = toFunction(Type::List(Type::Dynamic()));
  f["toset"] = toFunction(Type::Set(Type::Dynamic()));
  f["tomap"] = toFunction(Type::Map(Type::Dynamic()));
  f["coalesce"] = coalesceFunction();
  f["element"] = elementFunction();
  f["keys"] = keysFunction();
  f["lookup"] = lookupFunction();
  f["split"] = splitFunction();
  f["try"] = MakeTryFunction();
  f["can"] = MakeCanFunction();
}

bool AddVariablesFromJson(const std::string& text, EvalContext& ctx, std::string* error) {
  // Read by the value system's own JSON reader, which keeps every number's
  // text (a generic reader turns -0 into 0).
  auto vars = ParseVarsText(text);
  if (!vars) {
    *error = vars.error();
    return false;
  }
  for (const auto& [name, value] : *vars) ctx.SetVariable(name, value);
  return true;
}

std::string EvalToOracleJson(std::string_view src, std::string_view filename, const cw::hcl::EvalContext& ctx) {
  cw::hcl::syntax::ParsedExpr parsed = cw::hcl::syntax::ParseExpression(src, filename);
  std::string out;
  if (parsed.diags.HasErrors()) {
    out += "{\"value\":null,\"type\":null,\"known\":false,\"diagnostics\":";
    AppendDiagnostics(out, parsed.diags);
    out += "}\n";
    return out;
  }
  cw::hcl::EvalResult r = cw::hcl::Evaluate(*parsed.expr, &ctx);
  cw::hcl::Diagnostics diags = std::move(parsed.diags);
  diags.Append(std::move(r.diags));
  bool known = r.value.IsWhollyKnown();
  std::string value = "null";
  std::string marshalError;
  bool marshalFailed = false;
  if (known) {
    std::string v;
    if (AppendValueJson(v, r.value, &marshalError)) {
      value = std::move(v);
    } else {
      marshalFailed = true;
    }
  }
  out += "{\"value\":" + value + ",\"type\":";
  AppendTypeJson(out, r.value.type());
  out += known ? ",\"known\":true" : ",\"known\":false";
  out += ",\"diagnostics\":";
  AppendDiagnostics(out, diags);
  if (marshalFailed) {
    out += ",\"marshal_error\":";
    AppendJsonString(out, marshalError);
  }
  out += "}\n";
  return out;
}

}  // namespace hcltool
