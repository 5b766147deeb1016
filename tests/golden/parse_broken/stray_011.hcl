# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

resource "google_compute_forwarding_rule" "nomad_server" {
  name       = format("%s-4646", local.server_stack_name)
  region     = var.region
  port_range = 4646
  target     = google_compute_target_pool.nomad_server.id
  ip_address = google_compute_address.nomad_server.address
}

resource "google_compute_forw,arding_rule" "nomad_server_8500" {
  name       = format("%s-8500", local.server_stack_name)
  region     = var.region
  port_range = 8500
  target     = google_compute_target_pool.nomad_server.id
