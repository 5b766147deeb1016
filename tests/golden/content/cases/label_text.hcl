resource "a" "\u00e9\n" {}
résource "a" "b" {}
resource "a" {
}
resource a b {}
resource "a" "b" "c" {}
resourc {}
resource "x" "${y}" {}
