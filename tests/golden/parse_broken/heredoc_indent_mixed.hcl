a = <<-EOT
    four
  two
	tab
  EOT
