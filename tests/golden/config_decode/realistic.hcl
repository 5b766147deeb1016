# A unit using every block and attribute of a unit configuration.
include "root" {
  path           = "../root.hcl"
  expose         = true
  merge_strategy = "deep"
}

locals {
  region = "eu-west-1"
  env    = "prod"
}

terraform {
  source                   = "git::https://example.com/modules.git//vpc?ref=v1.2.0"
  include_in_copy          = ["*.tpl"]
  exclude_from_copy        = ["*.bak"]
  copy_terraform_lock_file = true

  extra_arguments "vars" {
    commands           = ["plan", "apply"]
    arguments          = ["-lock-timeout=20m"]
    required_var_files = ["common.tfvars"]
    optional_var_files = ["optional.tfvars"]
    env_vars = {
      TF_LOG = "info"
    }
  }

  before_hook "fmt" {
    commands     = ["plan"]
    execute      = ["tofu", "fmt"]
    run_on_error = false
    working_dir  = "."
  }

  after_hook "notify" {
    commands        = ["apply"]
    execute         = ["echo", "done"]
    if              = true
    suppress_stdout = true
  }

  error_hook "report" {
    commands  = ["apply"]
    execute   = ["echo", "failed"]
    on_errors = [".*"]
  }
}

remote_state {
  backend = "s3"
  config = {
    bucket = "state"
    key    = "vpc/terraform.tfstate"
  }
  generate = {
    path      = "backend.tf"
    if_exists = "overwrite"
  }
  disable_init                    = false
  disable_dependency_optimization = true
  encryption = {
    key_provider = "pbkdf2"
  }
}

dependencies {
  paths = ["../network"]
}

dependency "network" {
  config_path                             = "../network"
  enabled                                 = true
  skip_outputs                            = false
  mock_outputs                            = { vpc_id = "vpc-123" }
  mock_outputs_allowed_terraform_commands = ["plan"]
  mock_outputs_merge_with_state           = false
  mock_outputs_merge_strategy_with_state  = "shallow"
}

feature "canary" {
  default = false
}

exclude {
  if                   = false
  actions              = ["destroy"]
  exclude_dependencies = true
  no_run               = false
}

errors {
  retry "network" {
    retryable_errors   = [".*timeout.*"]
    max_attempts       = 3
    sleep_interval_sec = 5
  }
  ignore "known" {
    ignorable_errors = ["!.*fatal.*"]
    message          = "known failure"
    signals = {
      safe = true
    }
  }
}

generate "provider" {
  path              = "provider.tf"
  if_exists         = "overwrite_copperwick"
  contents          = "provider \"aws\" {}"
  if_disabled       = "remove"
  comment_prefix    = "// "
  disable_signature = true
  disable           = false
}

engine {
  source  = "github.com/example/engine"
  version = "v0.1.0"
  type    = "rpc"
  meta = {
    level = "debug"
  }
}

catalog {
  urls             = ["https://example.com/catalog"]
  default_template = "template"
  no_shell         = true
  no_hooks         = false
}

inputs = {
  name = "vpc"
  tags = { team = "platform" }
}

terraform_binary              = "tofu"
terraform_version_constraint  = ">= 1.6"
copperwick_version_constraint = ">= 0.1"
download_dir                  = ".cache"
prevent_destroy               = true
iam_role                      = "arn:aws:iam::123456789012:role/deploy"
iam_assume_role_duration      = 3600
iam_assume_role_session_name  = "deploy"
iam_web_identity_token        = "token"
