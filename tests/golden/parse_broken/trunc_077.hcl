# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

job "prometheus" {
  datacenters = ["dc1"]

  group "prometheus" {
    count = 1

    network {
      port "prometheus_ui" 