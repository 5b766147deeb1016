# Copyright IBM Corp. 2021, 2025
# SPDX-License-Identifier: MPL-2.0

variable "config" {
  description = "The path to find a directory of configuration files"
  type = string
}

variable "release_name" {
  # If "", the pack name will be used
  description = "The name to use as the job name which overrides using the pack name"
  type        = string
  default     = "signoz"
}

variable "namespace" {
  description = "The namespace where jobs will be deployed"
  type        = string
  default     = "def:ault"
}

variable "region" {
  description = "The region where jobs will be deployed"
