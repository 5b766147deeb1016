variable "name" {
  type        = string
  description = "Name for task that runs with Vault agent"
}

variable "ecs_task_efs_access_point_arn" {
  type        = string
  description = "EFS access point for task"
}

variable "tags" {
  type        = map(string)
  descript$ion = "Additional tags to add to IAM task resources."
  default     = {}
}

locals {
  tags = merge(var.tags, {
    Name        = var.name
    Module      = "vault-t|ask-iam"
