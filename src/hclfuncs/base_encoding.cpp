// jsonencode, jsondecode and csvdecode.
#include <map>
#include <optional>
#include <set>

#include "hcl/value/json.h"
#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_json.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

Function jsonencodeFunction() {
  FunctionSpec s;
  // Unknown and null values are let through to the implementation, which gives each its own
  // result.
  s.params.push_back(Param("val", Type::Dynamic(), kAllowDynamic | kAllowNull));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value& v = a[0];
    // Any unknown part makes the whole result unknown; a top-level null encodes as the JSON text
    // null.
    if (!v.IsWhollyKnown()) return Value::Unknown(Type::String());
    if (v.IsNull()) return Value::StringValNormalized("null");
    auto r = MarshalJSON(v, v.type());
    if (!r) return CallError(r.error().message);
    return Value::StringVal(*r);
  };
  return Function(std::move(s));
}

// The type rule and the implementation both need the decoded document; the
// second call of a pair reuses the first's work.
Result<Value, std::string> decodeJsonOnce(std::string_view text) {
  // One entry per thread holding the last text and its result, failures included; the same text
  // again returns a copy of the stored result.
  thread_local std::string lastText;
  thread_local std::optional<Result<Value, std::string>> last;
  constexpr size_t kMaxCached = size_t{4} << 20;
  if (last && lastText == text) return *last;
  auto decoded = DecodeJson(text);
  // Only texts up to 4 MiB (4 << 20 bytes) are stored; larger ones are decoded on every call and
  // leave the previous entry in place.
  if (text.size() <= kMaxCached) {
    last = decoded;
    lastText.assign(text);
  }
  return decoded;
}

Function jsondecodeFunction() {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String()));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    // Unknown input leaves the type open; otherwise the result type is exactly the decoded value's
    // type, which the implementation then returns.
    if (!a[0].IsKnown()) return Type::Dynamic();
    auto v = decodeJsonOnce(a[0].AsString());
    if (!v) return TypeResult::Fail(FunctionError::Call(v.error()));
    return v->type();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    auto v = decodeJsonOnce(a[0].AsString());
    if (!v) return CallError(v.error());
    return *v;
  };
  return Function(std::move(s));
}

// A reader of comma-separated records with the reference's rules: quoted
// fields with doubled quotes, LF or CRLF line ends, blank lines skipped, no
// trimming, strict quoting.
class CsvReader {
 public:
  // Holds only a view, so the text must outlive the reader.
  explicit CsvReader(std::string_view text) : text_(text) {}

  enum class Status { Record, End, Error };

  // The next record into `fields`; on Error, `error` holds the message.
  Status Read(std::vector<std::string>& fields, std::string& error, size_t& errorLine) {
    // Blank lines, which readLine gives as just "\n", are skipped before a record starts; End
    // means no non-blank line remains.
    fields.clear();
    std::string line;
    bool haveLine = false;
    while (readLine(line)) {
      if (line == "\n") continue;
      haveLine = true;
      break;
    }
    if (!haveLine) return Status::End;
    // The record's first line, used for field-count errors; quote errors report lineNo_, the line
    // being read when they occur.
    size_t recLine = lineNo_;
    std::string field;
    size_t p = 0;
    while (true) {
      // Unquoted field: ends at the next comma or before the line's "\n", and a quote anywhere
      // inside it is an error.
      if (p >= line.size() || line[p] != '"') {
        size_t comma = line.find(',', p);
        // A trailing comma, as in "a,\n", leaves p at the "\n" and yields a final empty field.
        size_t stop = comma == std::string::npos ? line.size() - (endsNL(line) ? 1 : 0) : comma;
        std::string_view f(line.data() + p, stop - p);
        if (f.find('"') != std::string_view::npos) {
          error = "bare \" in non-quoted-field";
          errorLine = lineNo_;
          return Status::Error;
        }
        fields.emplace_back(f);
        if (comma == std::string::npos) break;
        p = comma + 1;
        continue;
      }
      // Quoted field, possibly over several lines.
      ++p;
      field.clear();
      while (true) {
        // Inside quotes, "" adds one quote, and a closing quote must be followed by a comma or the
        // line end; anything else after it is an error.
        size_t q = line.find('"', p);
        if (q != std::string::npos) {
          field.append(line, p, q - p);
          p = q + 1;
          if (p < line.size() && line[p] == '"') {
            field += '"';
            ++p;
          } else if (p < line.size() && line[p] == ',') {
            ++p;
            fields.push_back(field);
            break;
          } else if (p == line.size() || (p + 1 == line.size() && line[p] == '\n')) {
            fields.push_back(field);
            return finish(fields, recLine, error, errorLine);
          } else {
            error = "extraneous or missing \" in quoted-field";
            errorLine = lineNo_;
            return Status::Error;
          }
        } else if (p < line.size()) {
          // No closing quote on this line: the rest, including its "\n", joins the field and the
          // next line is read, so fields may span lines with LF inside.
          field.append(line, p, std::string::npos);
          if (!readLine(line)) {
            error = "extraneous or missing \" in quoted-field";
            errorLine = lineNo_;
            return Status::Error;
          }
          p = 0;
        } else {
          error = "extraneous or missing \" in quoted-field";
          errorLine = lineNo_;
          return Status::Error;
        }
      }
    }
    return finish(fields, recLine, error, errorLine);
  }

  // Records after the first must have this many fields (0: any).
  size_t fieldsPerRecord = 0;

 private:
  static bool endsNL(const std::string& s) { return !s.empty() && s.back() == '\n'; }

  Status finish(const std::vector<std::string>& fields, size_t recLine, std::string& error, size_t& errorLine) {
    // When no count was preset the first record fixes it: header "a,b" then a row "1,2,3" fails
    // with that row's starting line.
    if (fieldsPerRecord > 0 && fields.size() != fieldsPerRecord) {
      error = "wrong number of fields";
      errorLine = recLine;
      return Status::Error;
    }
    if (fieldsPerRecord == 0) fieldsPerRecord = fields.size();
    return Status::Record;
  }

  // The next line with its "\n" (CRLF read as LF; a final line may lack it).
  bool readLine(std::string& line) {
    // CRLF is reduced to LF and a final line without "\n" loses a trailing "\r"; lineNo_ counts
    // from 1 and also advances for lines inside quoted fields.
    if (pos_ >= text_.size()) return false;
    size_t nl = text_.find('\n', pos_);
    if (nl == std::string_view::npos) {
      line.assign(text_.substr(pos_));
      pos_ = text_.size();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    } else {
      line.assign(text_.substr(pos_, nl + 1 - pos_));
      pos_ = nl + 1;
      if (line.size() >= 2 && line[line.size() - 2] == '\r') {
        line.erase(line.size() - 2, 1);
      }
    }
    ++lineNo_;
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t lineNo_ = 0;
};

FunctionError csvError(const std::string& message, size_t line) {
  return FunctionError::Call("CSV parse error on line " + std::to_string(line) + ": " + message);
}

Function csvdecodeFunction() {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String()));
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (!a[0].IsKnown()) return Type::Dynamic();
    CsvReader reader(a[0].AsString());
    std::vector<std::string> headers;
    std::string error;
    size_t line = 0;
    switch (reader.Read(headers, error, line)) {
      case CsvReader::Status::End:
        return TypeResult::Fail(FunctionError::Call("missing header line"));
      case CsvReader::Status::Error:
        return TypeResult::Fail(csvError(error, line));
      case CsvReader::Status::Record:
        break;
    }
    std::set<std::string> seen;
    std::vector<std::pair<std::string, Type>> attrs;
    for (const auto& h : headers) {
      // Columns come only from the header, each as a string attribute, and a repeated name is
      // rejected; "a,b\n1,2\n" types as a list of objects with string attributes a and b.
      if (!seen.insert(h).second) return TypeResult::Fail(FunctionError::Call("duplicate column name " + GoQuote(h)));
      attrs.emplace_back(h, Type::String());
    }
    return Type::List(Type::Object(std::move(attrs)));
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Type& ety = a.return_type.ElementType();
    CsvReader reader(a[0].AsString());
    // Presetting the count to the header's attribute count makes every record, header included,
    // match it, so headers[i] is in range for each column below.
    reader.fieldsPerRecord = ety.Attributes().size();
    std::vector<std::string> headers, cols;
    std::string error;
    size_t line = 0;
    if (reader.Read(headers, error, line) != CsvReader::Status::Record) {
      return FunctionResult::Fail(csvError(error, line));
    }
    std::vector<Value> rows;
    while (true) {
      auto st = reader.Read(cols, error, line);
      if (st == CsvReader::Status::End) break;
      if (st == CsvReader::Status::Error) return FunctionResult::Fail(csvError(error, line));
      std::vector<ValueEntry> attrs;
      // Each row becomes an object keyed by the header names, all values strings.
      for (size_t i = 0; i < cols.size(); ++i) attrs.emplace_back(headers[i], Value::StringVal(cols[i]));
      rows.push_back(Value::ObjectVal(std::move(attrs)));
    }
    // ListValEmpty takes the element type, so input with only a header still returns a list of the
    // object type the type rule gave.
    if (rows.empty()) return Value::ListValEmpty(ety);
    return Value::ListVal(std::move(rows));
  };
  return Function(std::move(s));
}

}  // namespace

void AddBaseEncodingFunctions(FunctionMap& f) {
  f["jsonencode"] = jsonencodeFunction();
  f["jsondecode"] = jsondecodeFunction();
  f["csvdecode"] = csvdecodeFunction();
}

}  // namespace cw::hclfuncs
