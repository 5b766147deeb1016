a = provider::p::f(1)
