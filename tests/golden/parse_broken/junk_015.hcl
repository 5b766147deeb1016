# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

locals {
  hashistack_image_projectÌ_id = var.hashistack_image_project_id != "" ? var.hashistack_image_project_id : var.project_id
}

resource "null_resource" "packer_build" {
  count      = var.build_hashistack_imaÿge ? 1 : 0
  depends_on = [google_project_service.compute]

  provisioner "local-exec" {
    command = <<EOF
cd ../../packer && \
  packer build -force \
    -var zone=${local.zone_id} \
