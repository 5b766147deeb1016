// Developer driver for the body parity script: prints the oracle's content or decodeattrs document for a JSON file.
//   json_documents content SCHEMA.json partial|full NAME FILE
//   json_documents decodeattrs TYPE_JSON VARS.json NAME FILE
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "eval_testfuncs.h"
#include "hcl/json/parser.h"
#include "body_json.h"
#include "value_json.h"

namespace {

// Reads the whole file in binary mode, so the bytes reach the parser with no newline translation.
// It returns false only when the file cannot be opened.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cw::hcl;
  // Both modes take exactly five arguments after the program name. Every failure below (wrong
  // usage, an unreadable file, a bad schema, type or variables file) exits with 2, and only a
  // written document exits with 0.
  if (argc != 6) {
    std::cerr << "usage: json_documents content SCHEMA partial|full NAME FILE\n"
                 "       json_documents decodeattrs TYPE_JSON VARS NAME FILE\n";
    return 2;
  }
  const std::string mode = argv[1];
  std::string src, aux, error;
  if (!readFile(argv[5], src)) return 2;
  // The input is parsed before the mode is checked, and argv[4] is the name its ranges carry.
  const json::File file = json::ParseFile(src, argv[4]);
  if (mode == "content") {
    if (!readFile(argv[2], aux)) return 2;
    auto schema = hcltool::ParseSchemaJson(aux, &error);
    if (!schema) return 2;
    // Only the exact text "partial" selects partial reading; any other word, misspellings
    // included, gives full reading.
    std::cout << hcltool::ContentToOracleJson(*file.body, file.diags, *schema, std::string(argv[3]) == "partial");
    return 0;
  }
  if (mode == "decodeattrs") {
    auto typeJson = hcltool::ParseJsonPreservingNumbers(argv[2], &error);
    if (!typeJson) return 2;
    auto type = hcltool::ParseTypeJson(*typeJson);
    if (!type.ok() || !readFile(argv[3], aux)) return 2;
    EvalContext ctx;
    ctx.Variables();
    if (!hcltool::AddVariablesFromJson(aux, ctx, &error)) return 2;
    hcltool::AddFunctions(ctx);
    std::cout << hcltool::DecodeAttrsToOracleJson(*file.body, file.diags, *type, ctx);
    return 0;
  }
  // An unknown mode still exits with 2, after the input has already been read and parsed.
  return 2;
}
