a = 1
c = 2
other {}
thingx = 3
blk {}
blk "x" "y" {}
thing {}
blk "z" {
}
other2 "q" {}
