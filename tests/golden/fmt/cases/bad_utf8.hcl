a = "xÿþy" # c
bb = 2 # d
Ã
