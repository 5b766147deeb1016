a = [for k, v in m : k => v if v != null]
b = {for k in l: k=>upper(k)...}
c = x.*.y
d = x[*].y
e = a?b:c
f = f(a, b...)
