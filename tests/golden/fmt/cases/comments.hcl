/* multi
   line */ a = 1 # t
  bb = 2 /* inline */ // c
#only
   // only2
ccc = 3 /* x */
