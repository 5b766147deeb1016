a = <<EOT
never closed
  b = 1
