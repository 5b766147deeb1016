// Reading a large unit file's body against its schemas, next to parsing it:
// the server does both on every keystroke, and reading must stay the small part.
#include <benchmark/benchmark.h>

#include <string>

#include "hcl/decode/body.h"
#include "hcl/syntax/parser.h"

namespace {

using namespace cw::hcl;

// About 5,000 lines: locals, dependencies, generate blocks, a large inputs map.
const std::string& unitFile() {
  static const std::string text = [] {
    std::string s = "include \"root\" {\n  path = find_in_parent_folders()\n}\n";
    s += "terraform {\n  source = \"git::https://example.com/modules.git//vpc?ref=v1.2.3\"\n";
    for (int i = 0; i < 40; ++i)
      s += "  extra_arguments \"args" + std::to_string(i) +
           "\" {\n    commands  = [\"plan\", \"apply\"]\n    arguments = [\"-var-file=" +
           std::to_string(i) + ".tfvars\"]\n  }\n";
    s += "}\nlocals {\n";
    for (int i = 0; i < 1200; ++i)
      s += "  local_" + std::to_string(i) + " = \"${local.base}-" + std::to_string(i) + "\"\n";
    s += "}\n";
    for (int i = 0; i < 150; ++i)
      s += "dependency \"dep" + std::to_string(i) + "\" {\n  config_path = \"../dep" + std::to_string(i) +
           "\"\n  mock_outputs = {\n    id = \"mock\"\n  }\n  skip_outputs = false\n}\n";
    for (int i = 0; i < 100; ++i)
      s += "generate \"gen" + std::to_string(i) + "\" {\n  path      = \"gen" + std::to_string(i) +
           ".tf\"\n  if_exists = \"overwrite\"\n  contents  = \"x\"\n}\n";
    s += "inputs = {\n";
    for (int i = 0; i < 1500; ++i) s += "  input_" + std::to_string(i) + " = dependency.dep1.outputs.id\n";
    s += "}\nprevent_destroy = true\nskip = false\n";
    return s;
  }();
  return text;
}

const BodySchema& unitSchema() {
  static const BodySchema s{
      {{"inputs"}, {"prevent_destroy"}, {"skip"}, {"iam_role"}, {"download_dir"}, {"remote_state"}},
      {{"include", {"name"}}, {"terraform", {}}, {"locals", {}}, {"dependency", {"name"}},
       {"generate", {"name"}}, {"remote_state", {}}}};
  return s;
}

const BodySchema& blockSchema() {
  static const BodySchema s{{{"config_path", true}, {"mock_outputs"}, {"skip_outputs"}, {"path"},
                             {"if_exists"}, {"contents"}, {"source"}, {"commands"}, {"arguments"}},
                            {{"extra_arguments", {"name"}}}};
  return s;
}

void BM_ParseUnitFile(benchmark::State& state) {
  const std::string& src = unitFile();
  for (auto _ : state) {
    syntax::File f = syntax::ParseConfig(src, "unit.hcl");
    benchmark::DoNotOptimize(f.body);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_ParseUnitFile);

// The whole body and every block's body read with Content, the locals as
// attributes only, and a partial read of one section with its rest read again.
void BM_ReadUnitFileBody(benchmark::State& state) {
  const std::string& src = unitFile();
  syntax::File f = syntax::ParseConfig(src, "unit.hcl");
  BodyPtr body = NativeBody(f);
  for (auto _ : state) {
    PartialContentResult section = body->PartialContent(BodySchema{{}, {{"include", {"name"}}}});
    benchmark::DoNotOptimize(section.remain->PartialContent(BodySchema{{}, {{"locals", {}}}}));
    ContentResult all = body->Content(unitSchema());
    for (const Block& b : all.content.blocks) {
      if (b.type == "locals") {
        benchmark::DoNotOptimize(b.body->JustAttributes());
      } else {
        benchmark::DoNotOptimize(b.body->Content(blockSchema()));
      }
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_ReadUnitFileBody);

}  // namespace
