// The program of a layer's link check: it only needs to link.
int main() { return 0; }
