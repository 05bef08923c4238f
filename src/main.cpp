// The launcher's entry point. It reads no command-line arguments and no environment variables of
// its own; everything it needs comes from the files in the working directory.
int main() { return 0; }
