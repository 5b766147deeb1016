ok = 1
with = 2
blk "a" "b" {}
