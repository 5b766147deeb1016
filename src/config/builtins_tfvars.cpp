// read_tfvars_file: locating, recording and converting a variables file.
#include "config/builtins_tfvars.h"

#include <algorithm>

#include "config/errors.h"
#include "config/hclparse/file.h"
#include "config/unit_conversion.h"
#include "hclfuncs/base_json.h"
#include "platform/file_read.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"
#include "support/json_text.h"

namespace cw::config {
namespace {

void appendJSON(std::string& out, const hcl::PlainValue& v);

// Writes a quoted JSON string; escaping is left to AppendJSONStringContent.
void appendString(std::string& out, std::string_view s) {
  out += '"';
  AppendJSONStringContent(out, s);
  out += '"';
}

// Writes compact JSON with no spaces, recursing through lists and objects. The final branch covers
// the remaining alternative, the object map. Example: an object {b: [1, true], a: null} becomes
// {"a":null,"b":[1,true]}.
void appendJSON(std::string& out, const hcl::PlainValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, hcl::Number>) {
          // Numbers are written in the form Number::ToString produces.
          out += x.ToString();
        } else if constexpr (std::is_same_v<T, std::string>) {
          appendString(out, x);
        } else if constexpr (std::is_same_v<T, hcl::PlainList>) {
          out += '[';
          for (size_t i = 0; i < x.size(); ++i) {
            if (i) out += ',';
            appendJSON(out, x[i]);
          }
          out += ']';
        } else {
          out += '{';
          bool first = true;
          for (const auto& [key, value] : x) {  // a std::map: keys come sorted
            if (!first) out += ',';
            first = false;
            appendString(out, key);
            out += ':';
            appendJSON(out, value);
          }
          out += '}';
        }
      },
      v.data);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The caller passes an absolute path; a path already in the list is not added again.
void recordFileRead(const ParsingContext& ctx, const std::string& path) {
  if (!ctx.FilesRead) return;
  if (std::find(ctx.FilesRead->begin(), ctx.FilesRead->end(), path) == ctx.FilesRead->end()) {
    ctx.FilesRead->push_back(path);
  }
}

}  // namespace

// Parses the text, takes its top-level attributes, and evaluates each with a null context, so
// references to variables or functions fail. The results are converted to a plain map and encoded.
// Example: "b = 2" and "a = \"x\"" give {"a":"x","b":2}. A file with no attributes becomes the
// empty object, "{}".
std::pair<std::string, Error> ParseAndDecodeVarFile(const ParsingContext& ctx,
                                                    const std::string& path,
                                                    std::string_view content) {
  auto parser = hclparse::NewParser(ctx.ParserOptions);
  auto [file, parseErr] = parser->ParseFromBytes(content, path);
  if (parseErr) return {"", parseErr};
  auto [attrs, attrsErr] = file->JustAttributes();
  if (attrsErr) return {"", attrsErr};
  std::vector<std::pair<std::string, hcl::Value>> values;
  values.reserve(attrs.size());
  for (const hclparse::Attribute& attr : attrs) {
    auto [value, err] = attr.Value(nullptr);
    // The first attribute that fails to evaluate ends the whole read.
    if (err) return {"", err};
    values.emplace_back(attr.HCL().name, std::move(value));
  }
  hcl::Value object =
      values.empty() ? hcl::Value::EmptyObjectVal() : hcl::Value::ObjectVal(std::move(values));
  auto [map, mapErr] = valueToMap(object);
  if (mapErr) return {"", Errorf("could not marshal json body of tfvar file: %w", {mapErr})};
  std::string json;
  appendJSON(json, hcl::PlainValue{std::move(map)});
  return {json, {}};
}

std::pair<std::string, Error> ReadTFVarsFile(const CallContext&, const ParsingContext& ctx,
                                             const cwlog::Logger&,
                                             const std::vector<std::string>& args) {
  if (args.size() != 1) {
    return {"", Error::Make<WrongNumberOfParamsError>("read_tfvars_file", "1",
                                                      static_cast<int64_t>(args.size()))};
  }
  std::string path = args[0];
  if (!platform::IsAbs(path)) path = platform::Join(ctx.WorkingDir, path);
  // The existence check comes before recording, so a missing file is never added to FilesRead.
  if (!platform::Stat(path).exists) return {"", Error::Make<TFVarFileNotFoundError>(path, "")};

  // The file is recorded before it is read, so a file that exists but cannot be read is still
  // listed.
  recordFileRead(ctx, path);
  auto [content, readErr] = platform::ReadFile(path);
  if (readErr) return {"", Errorf("could not read file %q: %w", {path, readErr})};

  // The test is for the bare suffix "json", not ".json", so a name like "varsjson" is also treated
  // as JSON.
  if (endsWith(path, "json")) {
    auto decoded = hclfuncs::DecodeJson(content);
    if (!decoded.ok()) {
      return {"", Errorf("could not unmarshal json body of tfvar file: %w",
                         {Error::New(decoded.error())})};
    }
    // A document that is literally null passes this check and is returned as it stands; arrays and
    // scalars are rejected.
    if (!decoded->IsNull() && !decoded->type().IsObject()) {
      return {"", Errorf("could not unmarshal json body of tfvar file: %w",
                         {Error::New("the document is not a JSON object")})};
    }
    // The original text is returned, not re-encoded, so its key order and spacing are kept.
    return {content, {}};
  }
  return ParseAndDecodeVarFile(ctx, path, content);
}

}  // namespace cw::config
