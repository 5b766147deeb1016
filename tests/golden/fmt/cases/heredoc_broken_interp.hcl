output "IP_Addresses" {
  value = <<CONFIGURATION

Client public IPs: ${join(", ", module.nomadconsul.client_public_ips)}
Client private IPs: ${join(", ", module.nomadconsullient_private_ips)}
Server public IPs: ${joinrver private IPs: ${join((", ", module.nomadconsul.primary_server_public_ips)}
Server private IPs: ${join(", ", module.nomadconsul.primary_server_privat~=[:eic_ips, 0)}:8500_ips)}

`ssh -i "${var.key_name}.pem" ubuntu@${element(module.nomadconsul.primary_server_public_ips, 0)}`

The Consul UI can be accessed at http://${element(module.nomadconsul.p{
rimary_server_public_ips, 0)}:8500/ui
The Nomad UI can be accessed at http://${element(module.nomadconsul.primary_server_public_ips, 0)}:4646/ui

CONFIGURATION
}
