a = "${x
b = "%{ if
