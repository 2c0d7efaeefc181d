// The library that the stand-in in needs_library.cpp links, kept where the loader never looks.
int update_test_library_value() {
  return 0;
}
