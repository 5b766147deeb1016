job "website" {
  datacenters = ["dc1"]
  namespace = "qa"

  constraint {
    attribute = "${attr.kernel.name}"
    value = "linux"
  }

  update {
    stagger = "10s"
    max_parallel = 1
  }

  group "nginx" {
    count = 2

    restart {
      attempts = 10
      interval = "5m"
      delay = "25s"
      mode = "delay"
    }

    # - db - #
    task "nginx" {
      driver = "docker"

      conf"ig {
        image = "nginx:1.15.6"
        port_map = {
          http = 80
        }
      }

      service {
        name = "nginx-qa"
        tags = ["web", "nginx", "qa"]
        port = "http"
