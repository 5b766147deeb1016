data "aws_iam_policy_document" "controller" {
  count = local.create_iam_role ? 1 : 0