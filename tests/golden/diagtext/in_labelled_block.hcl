service "web" "front" {
  port = 80
  port = 81
}
