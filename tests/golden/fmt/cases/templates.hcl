a = "${ a }${b}%{ for x in y }${ x }%{endfor}"
b = "${ {a=1} }"
c = "${~ a ~}"
