région_très_longu = "x"
service "web" {
}
service "a" "b" "c" {
}
zone {
}
