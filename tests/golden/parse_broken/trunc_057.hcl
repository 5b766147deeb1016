output "aci_connector_linux" {
  description = 