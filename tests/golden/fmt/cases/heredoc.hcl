a = <<EOT
  hello ${ x }
   %{ if y }yes%{ endif }
EOT
b=<<-EOT
    indented
    EOT
  c  =  1
