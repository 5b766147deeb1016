a = "plain ${b} and %{ if c }yes%{ else }no%{ endif } end"
b = "${~ x ~}"
c = "esc \" \\ \n \u00e9 $${lit} %%{lit}"
d = "$ % $$ %% a$b a%b $"
