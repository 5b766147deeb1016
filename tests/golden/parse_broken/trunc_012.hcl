# Copyright IBM Corp. 2021, 2025
# SPDX-License-Identifier: MPL-2.0

// Job variables
variable "job_name" {
  description = "The name to use as the job name which overrides using the pack name"
  type        = string
  // If "", the pack name will be used
  default = ""
}

variable "constraints" {
  description = "Constraints to apply to the entire job. Docker Volumes are required due to databases."
  type        = list(object({
    attribute = string
    op