a = <<EOT
xy
EOT
b = 1
b = 2
