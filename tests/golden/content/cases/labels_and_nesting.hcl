a = 1
aa = 2
c = 3
lab "1" {}
lab {}
lab "1" "2" "3" "4" "5" {}
lab "1" "2" "3" {}
n {
  y = 1
  deep {}
}
n   {}
b = 1
