a = 1
b = "x"
blk {}
c = [1,2]
other "l" {}
d = nope
e = upper("q")
f = {x=1}
