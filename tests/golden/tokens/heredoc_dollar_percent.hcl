a = <<EOT
$$
%%
$a
$ax
$$x
$$${x}
$${x}
%%{x}
a$
$
EOT
