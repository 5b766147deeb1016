# hash
// slashes
/* block
 spans */ a = 1 # trailing
b = 2 /* inline */ + 3
/* unterminated
