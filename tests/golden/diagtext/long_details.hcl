a = "${x:y}"
b = "${x}zz
c = "${ a b }"
