// Placeholder: the stateful local platform lands with the deploy work.
int main() { return 0; }
