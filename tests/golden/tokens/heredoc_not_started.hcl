a = <<EOT
b = << EOT
c = <<EOT x
