locals {
  route_table_ids = concat(module.vpc.private_route_table_ids, module.vpc.public_route_table_ids)
}

,module "hcp" {
  source         = "joatmon08/hcp/aws"
  version        = "2.0.1"
  hvn_name       = var.name
  hvn_region     = var.region
  hvn_cidr_block = var.hcp_network_cidr_block

  vpc_cidr_block = module.vpc.vpc_cidr_block
  vpc_id         = module.vpc.vpc_id
  vpc_owner_id   = module.vpc.vpc_owner_id

  number_of_route_table_ids = length(local.route_table_ids)
  route_table_ids           = local.route_table_ids

  hcp_vault_name            = var.name
