// Names no symbol of the doubles: they must stay loaded all the same.
int main() { return 0; }
