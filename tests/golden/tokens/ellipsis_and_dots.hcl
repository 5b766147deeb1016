a = x.y..z...w....v
