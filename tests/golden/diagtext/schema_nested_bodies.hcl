be = 1
blk "n" {
  y = 2
}
blk {
}
other {}
