# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

variable "created_email" {}
variable "created_name" {}
variable "region { default = "us-east-1" }

source "amazon-ebs" "hashistack" {
  ami_name      = "Hashistack {{timestamp}}"
  region        = var.region
  instance_type = "t2.medium"

  source_ami_filter {
    filters = {
      virtualization-type = "hvm"
      name                = "ubuntu/images/*ubuntu-jammy-22.04-amd64-server-*"
      root-device-type    = "ebs"
    }
    owners      = ["099720109477"] # Canonical's owner ID
    most_recent = true
  }

