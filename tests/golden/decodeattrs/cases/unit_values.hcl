name = "svc"
port = 8080
port_s = "8080"
flag = "true"
bad_flag = "yes"
tags = ["a", "b"]
tag_set = toset(["b", "a", "b"])
settings = {
  replicas = 3
  image    = "x:${version}"
}
mixed = [1, "two", true]
null_value = null
unknown_ref = later
big = 1e400
neg_zero = -0
frac = 0.1 + 0.2
nested = { a = { b = [1, 2] } }
hint = nmae
