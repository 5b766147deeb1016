# lead
a = 1 # trailing
// slash
b = /* inline */ 2
/* block
 comment */
c {
  d = 3
}
