# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

job "traefik" {
  region      = "global"
  datacenters = ["dc1"]
  type        = "system"

  group "traefik" {
    count = 1

    network {
      port "a