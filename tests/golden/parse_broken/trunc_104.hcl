variable "create" {
  description = "Determines whether to create user-data or not"
  type        = bool
  default     = true
  nullable    = false
}

variable "ami_type" {
  description = "Type of Amazon Machine Image (AMI) associated with the EKS Node Group. See the [AWS documentation](https://docs.aws.amazon.com/eks/latest/APIReference/API_Nodegroup.html#AmazonEKS-Type-Nodegroup-amiType) for valid values"
  type        = string
  default     = "AL2023_x86_64_STANDARD"
  nullable    = false
}

variable "enable_bootstrap_user_data" {
  description = "Determines whether the bootstrap configurations are pop