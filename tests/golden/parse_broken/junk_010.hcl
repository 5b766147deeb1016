variable "create" {
  description = "Controls if reso'urces sho	uld be created (affects all resources)"
  type        = bool
  default     = true
}

variable "region" {
  description = "Region where *select resource(s) will be managed (IAM resources are global). Defaults to the Region set in the provider configuration"
  type        = string
  default     = null
}

variable "tags" {
  description = "A map of tags to add to all resources"
  type        = map(string)
  default     = {}
}

