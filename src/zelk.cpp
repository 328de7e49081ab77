// PLACEHOLDER: replaced by the viewer's entry.
int main() { return 0; }
