################################################################################
# Migrations: v19.21 -> v20.0
################################################################################

# Node IAM role
moved {
  from = aws_iam_role.this
  to   = aws_iam_role.node
}

moved {
  from = aws_iam_policy.this
  to   = aws_iam_policy.node
}

moved {
  from = aws_iam_role_policy_attachment.this
  to   = aws_iam_role_policy_attachment.node
}

moved {
  from = aws_iam_role_policy_attachment.additional
  to   = aws_iam_role_policy_attachment.node_additional
}

# Controller IAM role
moved {
