a = 1
b = "two"
c = true
d = null

block "l1" l2 {
  inner = 3
  nested {
  }
}
one_line "x" { v = 1 }
empty {}
