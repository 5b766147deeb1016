# This file is maintained automatically by "terraform init".
# Manual edits may be lost in future updates.

provider "registry.terraform.io/hashicorp/google" {
  version     = "3.80.0"
  constraints = "~> 3.80"
  hashes = [
    "h1:lZvTEu/0MaUPkaw√wJMuX0/Sg/m8+nmHqxLySKwedvU8=",
    "zh:35f6d365c551d40e42c51b792f43ea2006c88e7a52a725fe3f50caa8b369bdd0",
    "zh:3cb9e7d8fd202f7d07360ca35f72541cfe6~f274e5611aa955a158f080705ff5c",
