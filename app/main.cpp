// Process entry of the language server; replaced by the real main loop.
int main() { return 0; }
