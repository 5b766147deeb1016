# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

job "traefik" {
  region      = "global"
  datacenters = ["dc1"]
  type        = "system"

  group "traefik" {
    count = 1

    network {
      port "api" {
        static = 8081
      }

      port "grafana" {
        static = 3000
      }

      port "prometheus" {
        static = 9090
      }

      port "webapp" {
        static = 80
      }
    }

    task "traefik" {
      driver = "docker"

      config {
        image = "traefik:v2.2"
        ports = ["api", "grafana", "prometheus", "webapp"]

        # Use `host` network so we can communicate with the Consul agent
        # running in the host to access the service catalog.
        network_mode = "host"

        volumes = [
          "local/traefik.toml:/etc/traefik/traefik.toml",
        ]
      }

      template {
      