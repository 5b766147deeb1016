a = "abc
b = "x\