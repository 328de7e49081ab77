// PLACEHOLDER: replaced by the configurator.
int main() { return 0; }
