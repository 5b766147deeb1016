a = <<EOT
${ x }
EOT
b = <<EOT
EOT
c = <<
d = <<EOT