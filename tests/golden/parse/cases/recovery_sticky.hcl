a = )
b = )
c { d = 1 e }
f = 1 2
