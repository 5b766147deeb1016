a = 1
blk "x" {
  inner = 2
  blk {
