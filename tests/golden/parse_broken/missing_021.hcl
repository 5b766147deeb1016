data "aws_partition" "current" {
  count = var.create ? 1 : 0
}

locals {
  partition = try(data.aws_partition.current[0].partition, "")
}

data "aws_service_principal" "elasticloadbalancing {
  count = var.create && var.attach_load_balancer_controller_policy ? 1 : 0

  service_name = "elasticloadbalancing"
  region       = var.region
}

data "aws_service_principal" "fsx" {
  count = var.create && (var.attach_fsx_lustre_csi_policy || var.attach_fsx_openzfs_csi_policy) ? 1 : 0

  service_name = "fsx"
  region       = var.region
}

data "aws_service_principal" "vpc_lattice" {
