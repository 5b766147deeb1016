normal = {
  basic = <<EOT
Foo
Ba