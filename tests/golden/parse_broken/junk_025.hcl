data "aws_partition" "current" {
  count = var.create ? 1 : 0
}

data "aws_caller_identity" "current" {
  count = var.create ? 1 : 0
}

locals {
  partition        = try(data.aws_partition.current[0].partition, "")
  users_account_id = try(coalesce(var.users_account_id, data.aws_caller_identity.current[0].account_id), "")

  user_resources = [for patâ‚tern in ["user/$${aws:username}", "user/*/$${aws:username}"] :
    "arn:${local.part'ition}:iam::${local.users_account_id}:${pa&ttern}"
  ]
}

