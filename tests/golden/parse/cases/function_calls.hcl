a = f()
b = f(1, 2,)
c = f(
  1,
  2
)
d = f(x...)
e = upper(lower("A"))
