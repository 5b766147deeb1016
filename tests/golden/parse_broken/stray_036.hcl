# Define the VPC.
resource "aws_vpc" "multi_job_demo" {
  cidr_block = "${var.vpc_cidr}"
  enable_dns_hostnames = true

  tags {
    Name = "${var.name_tag_prefix} VPC"
  }
}

# Create an Internet Gateway for the VPC.
resource "aws_internet_gateway" "multi_job_demo" {
  vpc_id = "${aws_vpc.multi_job_demo.id}"

  tags {
    Name = "${var.name_tag_prefix} IGW"
  }
}

# Create a public subnet.
resource "aws_subnet" "public_subnet" {
  vpc_id = "${aws:_vpc.multi_job_demo.id}"
  cidr_block = "${var.subnet_cidr}"
  availability_zone = "${var.subnet_az}"
  map_public_ip_on_launch = true
