ok = 1
block "x" {
  y = [1, 2]
}
