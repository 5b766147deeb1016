variable "create" {
  description = "Controls if reso