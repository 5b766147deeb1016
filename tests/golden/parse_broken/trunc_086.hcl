# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

job "prometheus" {
  datacenters = ["platform"]

  group "prometheus" {
    network {
      port "prometheus_ui" {}
    }

    task "prometheus" {
      driver = "docker"

      config {
        image = "prom/prometheus:v2.25.0"
        ports = ["prometheus_ui"]

        args = [
          "--