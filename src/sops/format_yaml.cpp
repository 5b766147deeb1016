// The YAML format: documents read with libyaml (plain scalars resolved to their types), written back in block style.
#include <yaml.h>

#include <cctype>
#include <cstdlib>
#include <regex>

#include "sops/formats.h"

namespace cw::sops {

namespace {

// Caps the nesting depth that Reader::Read follows.
constexpr int kMaxDepth = 200;

// Caps the nodes one document may expand to; the count lives in a Reader, and ParseYaml makes a
// new Reader for each document.
constexpr size_t kMaxNodes = 1000000;

// The type of a plain (unquoted) scalar, as YAML 1.2's core schema reads it.
ScalarType resolvePlain(const std::string& s) {
  // An empty plain scalar, like the value in "k:", is null.
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return ScalarType::Null;
  if (s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE") return ScalarType::Bool;
  // s is non-empty here. Only text starting with a digit, a sign or a dot can be a number, so the
  // regexes are skipped for everything else.
  const char first = s[0];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.')) {
    return ScalarType::String;
  }
  // Hex and octal need the 0x or 0o prefix and take no sign, so "-0x1F" resolves to String.
  static const std::regex intRe("[-+]?[0-9]+|0x[0-9a-fA-F]+|0o[0-7]+");
  static const std::regex floatRe(
      "[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)");
  // Integers are tested first, so "12" is Int while "12." and "1e3" are Float.
  if (std::regex_match(s, intRe)) return ScalarType::Int;
  if (std::regex_match(s, floatRe)) return ScalarType::Float;
  return ScalarType::String;
}

// Rewrites an Int in base 10: "0x1F" becomes "31", "0o17" becomes "15" and "+5" becomes "5".
std::string canonicalInt(const std::string& s) {
  const bool octal = s.rfind("0o", 0) == 0;
  long long v = std::strtoll(octal ? s.c_str() + 2 : s.c_str(), nullptr, octal ? 8 : (s.rfind("0x", 0) == 0 ? 16 : 10));
  return std::to_string(v);
}

class Reader {
 public:
  explicit Reader(yaml_document_t* doc) : doc_(doc) {}

  // Converts a node and everything beneath it, and counts one visit per call; a missing node reads
  // as null.
  std::pair<Node, Error> Read(yaml_node_t* n, int depth) {
    if (n == nullptr) return {Node::Scalar("", ScalarType::Null), {}};
    if (depth > kMaxDepth) return {{}, Error::New("the YAML document is nested too deeply")};
    // Aliases may point at one node many times; the expansion is bounded.
    if (++visited_ > kMaxNodes) return {{}, Error::New("the YAML document expands to too many nodes")};
    switch (n->type) {
      case YAML_SCALAR_NODE: {
        // libyaml gives the scalar as a pointer and a length, so the copy keeps any embedded NUL
        // bytes.
        std::string text(reinterpret_cast<const char*>(n->data.scalar.value), n->data.scalar.length);
        // Quoted, literal and folded scalars are always strings; only plain ones are resolved, so
        // 'true' stays text while true becomes Bool.
        if (n->data.scalar.style != YAML_PLAIN_SCALAR_STYLE) return {Node::Scalar(std::move(text), ScalarType::String), {}};
        ScalarType t = resolvePlain(text);
        if (t == ScalarType::Int) text = canonicalInt(text);
        // Any accepted spelling of a boolean becomes lower case, e.g. TRUE gives "true"; Float and
        // Null texts are kept as written.
        if (t == ScalarType::Bool) text = (text[0] == 't' || text[0] == 'T') ? "true" : "false";
        return {Node::Scalar(std::move(text), t), {}};
      }
      case YAML_SEQUENCE_NODE: {
        Node out = Node::List();
        for (auto* it = n->data.sequence.items.start; it < n->data.sequence.items.top; ++it) {
          auto [child, err] = Read(yaml_document_get_node(doc_, *it), depth + 1);
          if (err) return {{}, err};
          out.items.push_back(std::move(child));
        }
        return {std::move(out), {}};
      }
      case YAML_MAPPING_NODE: {
        Node out = Node::Map();
        for (auto* it = n->data.mapping.pairs.start; it < n->data.mapping.pairs.top; ++it) {
          yaml_node_t* key = yaml_document_get_node(doc_, it->key);
          // Keys must be scalars, and their type is never resolved, so a key 1 reads as the string
          // "1".
          if (key == nullptr || key->type != YAML_SCALAR_NODE) {
            return {{}, Error::New("Tree contains a non-string key. Only string keys are supported")};
          }
          auto [child, err] = Read(yaml_document_get_node(doc_, it->value), depth + 1);
          if (err) return {{}, err};
          out.Add(std::string(reinterpret_cast<const char*>(key->data.scalar.value), key->data.scalar.length),
                  std::move(child));
        }
        return {std::move(out), {}};
      }
      default:
        return {Node::Scalar("", ScalarType::Null), {}};
    }
  }

 private:
  yaml_document_t* doc_;
  size_t visited_ = 0;
};

class Writer {
 public:
  // Sets an indent of 4. A width of -1 turns off line wrapping, and the unicode flag writes
  // non-ASCII characters unescaped.
  Writer() {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_output(&emitter_, &Writer::write, this);
    yaml_emitter_set_indent(&emitter_, 4);
    yaml_emitter_set_width(&emitter_, -1);
    yaml_emitter_set_unicode(&emitter_, 1);
  }
  ~Writer() { yaml_emitter_delete(&emitter_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Emits the stream with each branch as its own document. Only the first document start is
  // implicit, so later documents begin with "---"; document ends are implicit.
  bool Stream(const std::vector<Node>& branches) {
    yaml_event_t e;
    yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING);
    if (!emit(e)) return false;
    for (size_t i = 0; i < branches.size(); ++i) {
      yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, i == 0 ? 1 : 0);
      if (!emit(e) || !node(branches[i])) return false;
      yaml_document_end_event_initialize(&e, 1);
      if (!emit(e)) return false;
    }
    yaml_stream_end_event_initialize(&e);
    return emit(e);
  }

  std::string out;

 private:
  // The emitter's output callback appends each chunk to out; returning 1 tells libyaml the write
  // succeeded.
  static int write(void* self, unsigned char* buffer, size_t size) {
    static_cast<Writer*>(self)->out.append(reinterpret_cast<const char*>(buffer), size);
    return 1;
  }
  bool emit(yaml_event_t& e) { return yaml_emitter_emit(&emitter_, &e) == 1; }

  bool scalar(const std::string& text, yaml_scalar_style_t style) {
    yaml_event_t e;
    // The cast drops const only to match libyaml's parameter type; both implicit flags are 1, so
    // no tags are written.
    auto* value = reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.c_str()));
    yaml_scalar_event_initialize(&e, nullptr, nullptr, value, static_cast<int>(text.size()), 1, 1, style);
    return emit(e);
  }

  bool node(const Node& n) {
    yaml_event_t e;
    switch (n.kind) {
      case Node::Kind::Map:
        yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
        if (!emit(e)) return false;
        for (const Entry& entry : n.entries) {
          if (entry.comment) continue;
          // A key that would read back as another type, such as "true" or "10", is double-quoted
          // so it stays the same string.
          if (!scalar(entry.key, resolvePlain(entry.key) == ScalarType::String ? YAML_ANY_SCALAR_STYLE
                                                                               : YAML_DOUBLE_QUOTED_SCALAR_STYLE) ||
              !node(entry.Value())) {
            return false;
          }
        }
        yaml_mapping_end_event_initialize(&e);
        return emit(e);
      case Node::Kind::List:
        yaml_sequence_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
        if (!emit(e)) return false;
        for (const Node& item : n.items) {
          if (item.kind != Node::Kind::Comment && !node(item)) return false;
        }
        yaml_sequence_end_event_initialize(&e);
        return emit(e);
      case Node::Kind::Comment:
        // Comments have no YAML form here and are dropped.
        return true;
      case Node::Kind::Scalar:
        break;
    }
    switch (n.type) {
      case ScalarType::Null:
        // A Null always prints as "null", whatever text it was read from.
        return scalar("null", YAML_PLAIN_SCALAR_STYLE);
      case ScalarType::Int:
      case ScalarType::Float:
      case ScalarType::Bool:
        return scalar(n.text, YAML_PLAIN_SCALAR_STYLE);
      default:
        // Text with a line feed uses the literal block style, which keeps its line breaks.
        if (n.text.find('\n') != std::string::npos) return scalar(n.text, YAML_LITERAL_SCALAR_STYLE);
        // A text that would read back as another type keeps its quotes.
        return scalar(n.text, resolvePlain(n.text) == ScalarType::String ? YAML_ANY_SCALAR_STYLE
                                                                         : YAML_DOUBLE_QUOTED_SCALAR_STYLE);
    }
  }

  yaml_emitter_t emitter_;
};

}  // namespace

// Reads every document in the stream, and each must be a mapping. The first document that yields
// metadata supplies it, and metadata taken from later documents is discarded.
std::pair<Document, Error> ParseYaml(std::string_view content) {
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(content.data()), content.size());
  Document doc;
  bool haveMetadata = false;
  Error failure;
  while (true) {
    yaml_document_t ydoc;
    if (!yaml_parser_load(&parser, &ydoc)) {
      // A load error reports libyaml's problem text and its line, counted from 1.
      failure = Error::New(std::string("Error unmarshalling input YAML: ") +
                           (parser.problem ? parser.problem : "invalid YAML") + " at line " +
                           std::to_string(parser.problem_mark.line + 1));
      break;
    }
    yaml_node_t* root = yaml_document_get_root_node(&ydoc);
    // libyaml marks the end of the stream with a document that has no root node, and that ends the
    // loop.
    if (root == nullptr) {
      yaml_document_delete(&ydoc);
      break;
    }
    auto [node, err] = Reader(&ydoc).Read(root, 0);
    // The libyaml document is freed right after conversion, because the Node tree holds its own
    // copies of the text.
    yaml_document_delete(&ydoc);
    if (err) {
      failure = err;
      break;
    }
    if (node.kind != Node::Kind::Map) {
      failure = Error::New("Error unmarshalling input YAML: a document is not a mapping");
      break;
    }
    Node md;
    if (TakeMetadata(node, md) && !haveMetadata) {
      doc.metadata = std::move(md);
      haveMetadata = true;
    }
    doc.branches.push_back(std::move(node));
  }
  // The parser is freed on every path, because each failure breaks out of the loop and passes
  // through here.
  yaml_parser_delete(&parser);
  if (failure) return {{}, failure};
  if (!haveMetadata) return {{}, Error::New("sops metadata not found")};
  return {std::move(doc), {}};
}

std::pair<std::string, Error> EmitYaml(const std::vector<Node>& branches) {
  Writer w;
  // Any failed event gives this one general error; libyaml's reason is not passed on.
  if (!w.Stream(branches)) return {"", Error::New("Error marshaling to yaml")};
  return {std::move(w.out), {}};
}

}  // namespace cw::sops
