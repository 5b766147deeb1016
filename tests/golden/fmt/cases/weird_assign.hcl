a = 1 = 2
b == c
= d
a.b = 1
"quoted" = 2
