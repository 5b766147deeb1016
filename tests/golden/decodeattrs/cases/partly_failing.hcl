a = true ? 1 : nope
b = try(nope, 2)
c = {for k in [1]: k => 1 if nope}
d = length(nope)
e = [1, 2][nope]
f = "${1}${nope}"
