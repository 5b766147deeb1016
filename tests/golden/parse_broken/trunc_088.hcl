output "db_option_group_id" {
  description = "The db option group 