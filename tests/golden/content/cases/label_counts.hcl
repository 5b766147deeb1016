blk "x" "y" "z" "w" {}
none "q" {}
none {}
blk "only" {}
blk {}
