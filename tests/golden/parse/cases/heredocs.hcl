a = <<EOT
line one
  line ${two}
EOT
b = <<-EOT
    indented
      more ${x}

    end
    EOT
c = <<EOT
EOT
d = <<-EOT
	%{ for x in y }
	${x}
	%{ endfor }
	EOT
