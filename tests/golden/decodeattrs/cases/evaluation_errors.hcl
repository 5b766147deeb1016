a = [nope, 1]
b = [1, upper(1)]
c = {a = nope}
d = nope.x
