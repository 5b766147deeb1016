namespace "default" {
  capabilities = ["list-jobs"]
}

namespace "dev" {
  policy 