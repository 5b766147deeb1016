paren_literal = (1)
paren_tuple = ([1, 2])
paren_conditional = (true ? [] : ["x"])
paren_call = (upper("x"))
