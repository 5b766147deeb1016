a = "héllo wörld"
b = "é"
näme = 1
c = "👨‍👩"
d = x.ünï
