module "wrapper" {
  source = "../../modules/db_instance"

  for_each = 