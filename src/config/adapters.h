// Turning the library's plain built-in implementations (texts in, text/bool/number/list out) into HCL functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/eval/function.h"
#include "support/error.h"

namespace cw::config {

// What every built-in of one evaluation context is bound to. The parsing
// context is a copy held by the functions, so a table outlives the context
// it was built from safely; the copy shares FilesRead and TrackInclude.
struct BuiltinBinding {
  CallContext call;
  std::shared_ptr<const ParsingContext> ctx;
  cwlog::Logger logger;
};
using BuiltinBindingPtr = std::shared_ptr<const BuiltinBinding>;

using Texts = std::vector<std::string>;

// The implementation shapes of the built-ins.
using TextsToText = std::pair<std::string, Error> (*)(const CallContext&, const ParsingContext&, const cwlog::Logger&,
                                                      const Texts& args);
using TextsToBool = std::pair<bool, Error> (*)(const CallContext&, const ParsingContext&, const Texts& args);
using TextsToInt = std::pair<int64_t, Error> (*)(const CallContext&, const ParsingContext&, const cwlog::Logger&,
                                                 const Texts& args);
using NothingToText = std::pair<std::string, Error> (*)(const CallContext&, const ParsingContext&,
                                                        const cwlog::Logger&);
using NothingToTexts = std::pair<Texts, Error> (*)(const CallContext&, const ParsingContext&, const cwlog::Logger&);
// read_copperwick_config's shape: a path and optional further values.
using ReadConfigImpl = std::function<std::pair<hcl::Value, Error>(const CallContext&, const ParsingContext&,
                                                                  const cwlog::Logger&, const std::string& path,
                                                                  const std::vector<hcl::Value>& defaults)>;

// Each maker declares its parameters to HCL (variadic text, or none), and
// turns an implementation error into the call's error with the error's
// message. An unknown argument makes the result an unknown of the result
// type without calling the implementation; a null one is refused by the
// call semantics; a text-list argument that is not text fails with
// InvalidParameterTypeError ("string" against the type's friendly name).
hcl::Function TextsToTextFunction(BuiltinBindingPtr binding, TextsToText impl);
hcl::Function TextsToBoolFunction(BuiltinBindingPtr binding, TextsToBool impl);
hcl::Function TextsToNumberFunction(BuiltinBindingPtr binding, TextsToInt impl);
hcl::Function NothingToTextFunction(BuiltinBindingPtr binding, NothingToText impl);
// An empty result is an empty list of text.
hcl::Function NothingToTextsFunction(BuiltinBindingPtr binding, NothingToTexts impl);
// A fixed list of text, made into a value once, here.
hcl::Function StaticListFunction(const Texts& list);
// One text parameter, then any number of values of any type; any result.
hcl::Function ReadConfigFunction(BuiltinBindingPtr binding, ReadConfigImpl impl);

// The arguments as texts; InvalidParameterTypeError for the first one that
// is not a known, non-null text.
std::pair<Texts, Error> ArgumentTexts(std::span<const hcl::Value> args);

}  // namespace cw::config
