a = [for x in xs : x * 2 if x > 0]
b = {for k, v in m : k => v...}
c = {
  for k, v in m :
  upper(k) => v
  if v != null
}
d = [for i, v in xs : [for w in v : w + i]]
