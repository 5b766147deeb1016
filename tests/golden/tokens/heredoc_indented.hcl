a = <<-EOT
    indented
      more
    EOT
b = <<EOT
  spaced marker
  EOT
