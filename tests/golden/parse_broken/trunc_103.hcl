variable "create" {
  description = "Controls if resources should be created (affects all resources)"
  type        = bool