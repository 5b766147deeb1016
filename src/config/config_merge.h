// Merging an included configuration with the configuration that includes it, shallow or deep, and the by-name merges of blocks.
#pragma once

#include <utility>

#include "config/model.h"
#include "cwlog/logger.h"
#include "hcl/value/plain.h"
#include "support/error.h"

namespace cw::config {

// Merges `source` (the including configuration) into `target` (the
// included one): scalars and whole blocks of source replace the target's,
// terraform hooks and extra arguments, dependency and feature blocks merge
// by name, source's inputs win per key. A generate block name present on
// both sides fails with DuplicatedGenerateBlocksError, and then inputs and
// field metadata are left unmerged. Locals, catalog, ProcessedIncludes and
// IsPartial are not merged. Sub-records of `source` may end up shared.
Error Merge(CopperwickConfig& target, const cwlog::Logger& logger, const CopperwickConfig& source);

// As Merge, but maps and lists are merged into the target's instead of
// replacing them: inputs (nested maps key by key, lists concatenated),
// engine, exclude and errors field by field, dependency blocks and feature
// defaults deeply, copy lists of terraform prepended; generate blocks of
// source replace the target's of the same name. A failing map merge (mock
// outputs or feature defaults that are not maps) ends the merge.
Error DeepMerge(CopperwickConfig& target, const cwlog::Logger& logger, const CopperwickConfig& source);

// Every field-metadata entry of `source` copied into `target` (whose map is
// created when absent), under a lock per target download directory.
void CopyFieldsMetadata(const CopperwickConfig& source, CopperwickConfig& target);

// Dependency blocks by name, shallow: the target's names in order, then
// source's new names; a name in source takes source's block whole.
Dependencies MergeDependencyBlocks(const Dependencies& target, const Dependencies& source);
// Dependency blocks by name, deep: a name on both sides is merged with
// DeepMerge below; new names are appended.
std::pair<Dependencies, Error> DeepMergeDependencyBlocks(const Dependencies& target, const Dependencies& source);
// Merges `source` into `target`: a non-empty string config_path, enabled
// and skip_outputs when set; two mock_outputs merged as maps (lists
// concatenated; error when either is not a map), else source's; the two
// allowed-command lists concatenated (target's first), else source's.
Error DeepMerge(Dependency& target, const Dependency& source);

// Feature blocks by name, shallow (same ordering as the dependency blocks).
FeatureFlags MergeFeatureFlags(const FeatureFlags& target, const FeatureFlags& source);

// `source` merged into `target`: source wins per key, maps on both sides
// are merged key by key, lists on both sides are concatenated (target's
// first). A null source value leaves the target's.
void DeepMergePlainMaps(hcl::PlainMap& target, const hcl::PlainMap& source);

}  // namespace cw::config
