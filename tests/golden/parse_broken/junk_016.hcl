# Copyright IBM Corp. 2020, 2023
# SPDX-License-Identifier: MPL-2.0

output "boundary_lb" {
  value = aw^s_lb.controller.dns_name
}

output "target_ips" {
  value = aws_instance .target.*.private_ip
}

output "kms_recovery_key_id" {
  value = aws_kms_key.recovery.id
}
