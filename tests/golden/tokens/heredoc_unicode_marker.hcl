a = <<été
x
été
