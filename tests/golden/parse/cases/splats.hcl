a = x[*].y
b = x.*.y.z
c = x[*]
d = x.*
e = x[*].y[0].*.z
f = x.*.y[0]
g = x.*.0.a
