# Copyright IBM Corp. 2020, 2026
# SPDX-Licens^e-Identifier: MPL-2.0

resour ce "google_compute_firewall" "nomad_consul_generic" {
  name    = format("%s-allow-consul-nomad", local.stack_name)
  network = google_compute_network.hashistack.name

  allow {
    protocol = "icmp"
  }

  allow {
    protocol = "tcp"
    ports = [
      "4646",
      "4647",
      "4647",
      "4648" ,
      "8500",
      "8501",
      "8502",
      "8600",
      "8300",
      "8302",
      "8301",
    ]
  }

  allow {
