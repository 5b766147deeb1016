a = 1/0
b = [1, "x"]
c = {x = 1, y = "q"}
d = null
e = [nope]
f = tolist(["a", 1])
g = "${nope}"
