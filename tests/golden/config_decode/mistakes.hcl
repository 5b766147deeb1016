iam_rol = "x"

terraform_settings {
}

terraform "extra" {
  extra_arguments "vars" {
    arguments = []
  }
  before_hook {
    commands = ["plan"]
    execute  = ["x"]
  }
  sourc = "typo"
}

remote_state {
  config = {}
}

dependency {
  config_path = "../a"
}

dependency "b" {
  mock_outputs = {}
}

generate "g" {
  path = "x.tf"
  contents = ""
}

exclude {
  actions = []
}

errors {
  retry "r" {
    max_attempts = 1
  }
  ignorable "i" {
  }
}
