outer {
  inner "x" {
    v = 1
    v = 2
  }
}
