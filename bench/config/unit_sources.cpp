// The benchmark units, written out as text.
#include "unit_sources.h"

#include <filesystem>
#include <fstream>

namespace cwbench {

// A unit directory under a root holding the included file and three sibling units.
std::string unitTree() {
  // The static initialiser writes the tree once per process, on the first call, and later calls
  // return the same path without touching the disk. Each process rewrites the files, since
  // std::ofstream truncates them.
  static const std::string dir = [] {
    auto root = std::filesystem::temp_directory_path() / "cw-unit-pipeline-bench";
    std::filesystem::create_directories(root / "live" / "app");
    // Each sibling is a unit of its own, read for its inputs and searched for cycles.
    for (const char* dep : {"vpc", "db", "cache"}) {
      std::filesystem::create_directories(root / "live" / dep);
      // Each sibling finds root.hcl through find_in_parent_folders; that file lives one level up,
      // in live.
      std::ofstream(root / "live" / dep / "copperwick.hcl")
          << "include \"root\" {\n  path = find_in_parent_folders(\"root.hcl\")\n}\n"
          << "locals {\n  name = \"" << dep << "\"\n}\ninputs = {\n  name = local.name\n}\n";
    }
    std::ofstream(root / "live" / "root.hcl") << "locals {\n  org = \"acme\"\n}\n"
                                                 "remote_state {\n  backend = \"s3\"\n  config = {\n"
                                                 "    bucket = \"state\"\n  }\n}\n";
    // No copperwick.hcl is written in live/app itself: the benchmarks pass the unit's text as a
    // string and use this directory only as its location.
    return (root / "live" / "app").string();
  }();
  return dir;
}

// About 200 lines: an include, three dependencies, 50 locals (chains,
// functions, for expressions), terraform hooks, inputs.
std::string realisticUnit() {
  std::string t = "include \"root\" {\n  path = find_in_parent_folders(\"root.hcl\")\n}\n\n";
  for (const char* dep : {"vpc", "db", "cache"}) {
    // A config_path such as "../vpc" resolves from live/app to the sibling units that unitTree
    // writes.
    t += std::string("dependency \"") + dep + "\" {\n  config_path = \"../" + dep + "\"\n" +
         "  mock_outputs = {\n    id = \"mock-" + dep + "\"\n    arn = \"arn:aws:x:::" + dep + "\"\n  }\n" +
         "  mock_outputs_allowed_terraform_commands = [\"validate\", \"plan\"]\n}\n\n";
  }
  t += "locals {\n";
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    // The five cases cycle so that each reference points one local back: i=1 gives
    // upper(local.name_0) and i=4 gives join(",", local.list_3), both defined earlier.
    switch (i % 5) {
      case 0: t += "  name_" + n + " = \"service-" + n + "\"\n"; break;
      case 1: t += "  upper_" + n + " = upper(local.name_" + std::to_string(i - 1) + ")\n"; break;
      case 2: t += "  tags_" + n + " = merge({ team = \"core\" }, { id = \"" + n + "\" })\n"; break;
      case 3: t += "  list_" + n + " = [for s in [\"a\", \"b\", \"c\"] : \"${s}-" + n + "\"]\n"; break;
      default: t += "  joined_" + n + " = join(\",\", local.list_" + std::to_string(i - 1) + ")\n"; break;
    }
  }
  t += "}\n\nterraform {\n  source = \"git::https://example.com/modules.git//app?ref=v1.2.3\"\n\n";
  for (const char* hook : {"fmt", "lint", "notify"}) {
    t += std::string("  before_hook \"") + hook + "\" {\n    commands = [\"plan\", \"apply\"]\n" +
         "    execute  = [\"echo\", \"" + hook + "\"]\n  }\n\n";
  }
  t += "  extra_arguments \"vars\" {\n    commands = [\"plan\", \"apply\"]\n"
       "    arguments = [\"-lock-timeout=20m\"]\n  }\n}\n\ninputs = {\n";
  for (int i = 0; i < 90; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      // Integer division rounds i down to a multiple of 5, so it always names a case-0 local: i=12
      // gives name_10, and i=88 gives 85 % 50, which is name_35.
      case 0: t += "  name_" + n + " = local.name_" + std::to_string(i / 5 * 5 % 50) + "\n"; break;
      case 1: t += "  vpc_" + n + " = dependency.vpc.outputs.id\n"; break;
      case 2: t += "  count_" + n + " = " + n + " * 2\n"; break;
      // Only i with i % 4 == 3 reach this case, so the flags alternate: i=3 and 11 are true, and 7
      // and 15 are false.
      default: t += "  flag_" + n + " = " + (i % 8 == 3 ? "true" : "false") + "\n"; break;
    }
  }
  return t + "}\n";
}

// Lots of inputs and locals, 5,000 lines in all.
std::string largeUnit() {
  // One line opens locals, 1500 hold locals, three close it and open inputs, 3490 hold inputs and
  // one closes: 4,995 lines in all.
  std::string t = "locals {\n";
  for (int i = 0; i < 1500; ++i) t += "  l" + std::to_string(i) + " = \"value-" + std::to_string(i) + "\"\n";
  t += "}\n\ninputs = {\n";
  for (int i = 0; i < 3490; ++i) {
    // Odd keys read a local, wrapping past 1500 (k1501 reads l1); even keys call format, so k4 =
    // format("%s-%d", "x", 4).
    t += "  k" + std::to_string(i) + " = " +
         (i % 2 ? "local.l" + std::to_string(i % 1500) : "format(\"%s-%d\", \"x\", " + std::to_string(i) + ")") + "\n";
  }
  return t + "}\n";
}

}  // namespace cwbench
