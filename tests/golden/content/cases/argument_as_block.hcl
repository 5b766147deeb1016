resource = 1
resourcex = 2
qqq = 3
"x" {}
resource "a" "\u00e9\n" {}
résource "a" "b" {}
resource "a" {
