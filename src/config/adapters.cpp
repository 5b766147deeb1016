// The adapter family: each built-in shape declared to HCL and its result wrapped as a value.
#include "config/adapters.h"

#include "config/errors.h"

namespace cw::config {

namespace {

// Every declared text parameter has HCL type string, so HCL checks or converts arguments against
// it before impl runs.
hcl::FunctionParam textParam(std::string name) {
  hcl::FunctionParam p;
  p.name = std::move(name);
  p.type = hcl::Type::String();
  return p;
}

// Only the message survives. The error's detail type is not passed on to HCL.
hcl::FunctionResult fail(const Error& err) {
  return hcl::FunctionResult::Fail(hcl::FunctionError::Call(err.Message()));
}

// A spec with the variadic text parameter the text-list adapters declare.
hcl::FunctionSpec variadicTexts(hcl::Type result) {
  // Declares no fixed parameters, only the variadic "vals", so zero or more text arguments are
  // accepted.
  hcl::FunctionSpec spec;
  spec.var_param = textParam("vals");
  spec.return_type = std::move(result);
  return spec;
}

hcl::Value textList(const Texts& texts) {
  // An empty list is built with its element type given, so the result is still a list of string
  // when nothing is in it.
  if (texts.empty()) return hcl::Value::ListValEmpty(hcl::Type::String());
  std::vector<hcl::Value> elements;
  elements.reserve(texts.size());
  for (const std::string& t : texts) elements.push_back(hcl::Value::StringVal(t));
  return hcl::Value::ListVal(std::move(elements));
}

}  // namespace

std::pair<Texts, Error> ArgumentTexts(std::span<const hcl::Value> args) {
  Texts out;
  out.reserve(args.size());
  for (const hcl::Value& v : args) {
    // Stops at the first argument that is not a known, non-null string and returns no texts, e.g.
    // a number gives "string" against "number".
    if (v.type() != hcl::Type::String() || v.IsNull() || !v.IsKnown()) {
      return {{}, Error::Make<InvalidParameterTypeError>("string", v.type().FriendlyName())};
    }
    out.emplace_back(v.AsString());
  }
  return {std::move(out), {}};
}

hcl::Function TextsToTextFunction(BuiltinBindingPtr binding, TextsToText impl) {
  hcl::FunctionSpec spec = variadicTexts(hcl::Type::String());
  // The lambda holds the binding's shared_ptr, so the call context, parsing context and logger
  // live as long as the function does.
  spec.impl = [binding = std::move(binding), impl](const hcl::FunctionArgs& args) -> hcl::FunctionResult {
    auto [texts, err] = ArgumentTexts(args.values);
    if (err) return fail(err);
    // The implementation runs only after every argument converted. Its error becomes the call's
    // error.
    auto [out, callErr] = impl(binding->call, *binding->ctx, binding->logger, texts);
    if (callErr) return fail(callErr);
    return hcl::Value::StringVal(out);
  };
  return hcl::Function(std::move(spec));
}

hcl::Function TextsToBoolFunction(BuiltinBindingPtr binding, TextsToBool impl) {
  hcl::FunctionSpec spec = variadicTexts(hcl::Type::Bool());
  spec.impl = [binding = std::move(binding), impl](const hcl::FunctionArgs& args) -> hcl::FunctionResult {
    auto [texts, err] = ArgumentTexts(args.values);
    if (err) return fail(err);
    // The bool shape takes no logger, unlike the other implementations.
    auto [out, callErr] = impl(binding->call, *binding->ctx, texts);
    if (callErr) return fail(callErr);
    return hcl::Value::BoolVal(out);
  };
  return hcl::Function(std::move(spec));
}

hcl::Function TextsToNumberFunction(BuiltinBindingPtr binding, TextsToInt impl) {
  hcl::FunctionSpec spec = variadicTexts(hcl::Type::Number());
  spec.impl = [binding = std::move(binding), impl](const hcl::FunctionArgs& args) -> hcl::FunctionResult {
    auto [texts, err] = ArgumentTexts(args.values);
    if (err) return fail(err);
    auto [out, callErr] = impl(binding->call, *binding->ctx, binding->logger, texts);
    if (callErr) return fail(callErr);
    return hcl::Value::NumberIntVal(out);
  };
  return hcl::Function(std::move(spec));
}

hcl::Function NothingToTextFunction(BuiltinBindingPtr binding, NothingToText impl) {
  hcl::FunctionSpec spec;
  spec.return_type = hcl::Type::String();
  // The arguments are ignored, since the spec declares no parameters.
  spec.impl = [binding = std::move(binding), impl](const hcl::FunctionArgs&) -> hcl::FunctionResult {
    auto [out, err] = impl(binding->call, *binding->ctx, binding->logger);
    if (err) return fail(err);
    return hcl::Value::StringVal(out);
  };
  return hcl::Function(std::move(spec));
}

hcl::Function NothingToTextsFunction(BuiltinBindingPtr binding, NothingToTexts impl) {
  hcl::FunctionSpec spec;
  spec.return_type = hcl::Type::List(hcl::Type::String());
  spec.impl = [binding = std::move(binding), impl](const hcl::FunctionArgs&) -> hcl::FunctionResult {
    auto [out, err] = impl(binding->call, *binding->ctx, binding->logger);
    if (err) return fail(err);
    return textList(out);
  };
  return hcl::Function(std::move(spec));
}

hcl::Function StaticListFunction(const Texts& list) {
  hcl::FunctionSpec spec;
  spec.return_type = hcl::Type::List(hcl::Type::String());
  // The list value is built once, when the function is made, and the same value is returned on
  // every call.
  spec.impl = [value = textList(list)](const hcl::FunctionArgs&) -> hcl::FunctionResult { return value; };
  return hcl::Function(std::move(spec));
}

hcl::Function ReadConfigFunction(BuiltinBindingPtr binding, ReadConfigImpl impl) {
  hcl::FunctionSpec spec;
  // config_path is the one fixed parameter. Everything after it goes to the dynamic variadic
  // "vals".
  spec.params.push_back(textParam("config_path"));
  hcl::FunctionParam rest;
  rest.name = "vals";
  rest.type = hcl::Type::Dynamic();
  spec.var_param = rest;
  spec.return_type = hcl::Type::Dynamic();
  spec.impl = [binding = std::move(binding), impl = std::move(impl)](const hcl::FunctionArgs& args) -> hcl::FunctionResult {
    // Only the first value, the path, is checked as text. HCL supplies it because the parameter is
    // fixed, so path[0] exists once err is empty.
    auto [path, err] = ArgumentTexts(args.values.first(1));
    if (err) return fail(err);
    // The remaining values go through unchecked, in call order, as the defaults.
    std::vector<hcl::Value> defaults(args.values.begin() + 1, args.values.end());
    auto [out, callErr] = impl(binding->call, *binding->ctx, binding->logger, path[0], defaults);
    if (callErr) return fail(callErr);
    return out;
  };
  return hcl::Function(std::move(spec));
}

}  // namespace cw::config
