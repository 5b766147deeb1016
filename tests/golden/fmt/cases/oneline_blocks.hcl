resource "x" "y" { a = 1 }
block {}
block { }
b "c" {
}
