a = <<EOT
line
  EOT
b = 2
