name = "x"
count = 3

resource "aws_instance" "web" {
  ami           = var.ami
  tags = { Name = "web", "k" = 1 }
  list = [1, 2.5, 1e3, 1.5E-3]
}

block { one_line = true }
