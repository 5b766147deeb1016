locals {
  x = 1
}
include "root" {
  path = find_in_parent_folders()
}
include {
  path = "a"
}
dependency "vpc" {
  config_path = "../vpc"
  mock_outputs = {
    id = "x"
  }
  skip = true
}
terraform {
  source = "git::x"
  extra_arguments "retry" {
    arguments = ["-lock-timeout=20m"]
  }
  extra_argument "typo" {}
}
remote_state {
  backend = "s3"
}
remote_state = {
  backend = "s3"
}
generate "provider" {
  path = "provider.tf"
  if_exist = "overwrite"
  contents = <<EOF
x
EOF
}
input = {
  a = 1
}
inputs = {}
local {
}
