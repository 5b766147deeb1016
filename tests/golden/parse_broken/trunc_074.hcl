a = "a value"
b = "b