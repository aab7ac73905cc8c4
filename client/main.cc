// The client's entry point. Start-up and the windows arrive with the
// login window; until then the program only proves it links.

int main() {
  return 0;
}
