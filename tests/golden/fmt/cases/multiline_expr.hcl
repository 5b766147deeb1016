a = x
  .y
  .z
b = (
  1 +
  2
)
c = foo(
  a,
  b,
)
