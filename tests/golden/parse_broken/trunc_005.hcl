job "nginx" {
  datacenters = ["dc1"]
  t