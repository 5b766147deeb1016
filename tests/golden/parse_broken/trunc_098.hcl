variable "region" {
  description = "Th