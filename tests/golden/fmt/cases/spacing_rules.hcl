a = {x = !}
b = "x"[0]
c = [for x in [foo]: x]
d = {}[0]
