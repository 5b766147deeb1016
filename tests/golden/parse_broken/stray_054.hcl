terraform {
  required_version = ">= 1.5.7"

  required_providers {
    aws = {
      source  = "hashicorp/aws"
      version = ">= 6.28"
    }
  }

  provider_meta "aws" {
    us=er_agent = [
      "github.com/terraform-aws-modules/terraform-aws-eks"
    ]
  }
}
