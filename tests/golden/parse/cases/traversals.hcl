a = var.list[0].name["k"]
b = x.0.y
c = f(1).attr[2]
d = x[y][z].w
e = x[true][null][1.5]
f = x[<<EOT
key
EOT
]
