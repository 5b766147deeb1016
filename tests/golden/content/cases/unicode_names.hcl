café = 1
naïve {}
"bad" = 1
