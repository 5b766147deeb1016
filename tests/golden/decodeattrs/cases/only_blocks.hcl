blk {}
other "x" {}
