a = !b && c || d == e != f < g <= h > i >= j + k - l * m / n % o
b = c ? d : e
c = [for k, v in x : k => v... if v]
d = x[*].y
e = f(g...)
