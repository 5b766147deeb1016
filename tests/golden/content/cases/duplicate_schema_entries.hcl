a = 1
b = 2
blk "x" {
  inner = 1
}
blk {
  other = 2
}
once {}
once "n" {}
a2 = 3
