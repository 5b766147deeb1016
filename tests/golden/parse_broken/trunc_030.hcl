################################################################################
# IAM User
################################################################################

output "iam_user_arn" {
  description = "The ARN assigned by AWS for this user"
  value       = module.iam_user.arn
}

output "iam_user_name" {
  description = "The user's name"
  value       = module.iam_user.name
}

output "iam_user_unique_id" {
  description = "The unique ID assigned by AWS"
  value       = module.iam_user.unique_id
}

output "iam_user_login_profile_password" {
  description = "