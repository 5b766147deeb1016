a = <<EOT
EOTX
EOT x
 xEOT
${v}EOT
EOT  
c = 1
