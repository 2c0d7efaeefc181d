// Stands in for a new version built against a library this system lacks: the dynamic loader ends
// it with exit code 127 before main.
int update_test_library_value();

int main() {
  return update_test_library_value();
}
