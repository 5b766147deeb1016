resource "random_string" "server" {
  length  = 3
  lower   = true
  special = fals