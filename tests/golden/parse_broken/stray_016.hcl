variable "region" {
  description = "The AWS region to deploy to."
  default     = "us-east-1"
}

variable "ami" {
  description = "AMI ID"
  default = "ami-009feb0e09775afc6"
}

variable "vpc_cidr" {
  description = "VPC CIDR"
  default = "10.0.0.0/16"
}

variable "subnet_cidr" {
  description = "Subnet CIDR"
  default = "10.0.1.0/24"
}

variable "subnet_az" {
  description = "The AZ for the public subnet"
  default = "us-east-1a"
}

variable "server_instance_type" {
  description = "The AWS instance type to use f:or servers."
  default     = "t2.medium"
}

variable "client_instance_type" {
