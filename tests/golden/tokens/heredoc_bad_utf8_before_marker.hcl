a = <<EOT
ÿEOT
b = <<EOT
xÿEOT
EOT
