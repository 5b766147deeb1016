// What the filesystem family's files share: reading a file as file() does, and the templatefile maker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hcl/eval/function.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs {

// The most bytes file, filebase64 and templatefile read: their content
// becomes a value held in memory, and an evaluation runs on every edit.
inline constexpr uint64_t kMaxFileFunctionBytes = uint64_t{128} << 20;

// The bytes of the file `path` (an argument of a file function, before the
// base-directory rule) as file() reads them. On failure, an error for
// argument 0 worded as the reference words it ("no file exists at PATH; ...",
// "failed to read PATH", the open error); nullopt when *bytes was filled.
std::optional<hcl::FunctionError> ReadFileArgument(const std::string& base, std::string_view path,
                                                   std::string* bytes);

// The message for a file whose content is not UTF-8 text.
std::string NotUtf8Message(std::string_view path);

// templatefile: renders the file at a path with the given variables and the
// whole Terraform table of `options`, itself replaced by a function that
// refuses to be called from inside a template.
hcl::Function MakeTemplateFileFunction(const TerraformOptions& options);

}  // namespace cw::hclfuncs
