a = <<EOT
line one
line ${two} %{if x}three%{endif}
EOT
b = 1
