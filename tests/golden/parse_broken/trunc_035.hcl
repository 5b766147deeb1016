module "eks_al2023" {
  source  = "terraform-aws-modul