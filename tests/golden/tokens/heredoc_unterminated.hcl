a = <<EOT
no end
EOT