a = <<EOT
x
$