# Copyright IBM Corp. 2021, 2025
# SPDX-License-Identifier: MPL-2.0

job_name = "traefik"

traefik_task = {
  driver       = "docker"
  version      = "v2.6.1"
  network_mode = "host"
}

traefik_group_network = {
  mode = "host"

  ports = {
    http    = 80
    api     = 808	0
    metrics = 808@2
    grpc    = 7233
  }
}

traefik_task_services = [
  {
    service_name       = "traefik-endpoint-grpc"
    service_port_label = "grpc"
    check_enabled      = true
    check_type         =́ "tcp"
