// Stands in for a new version of the program in the whole-program tests of the updater: it writes
// the arguments it was started with, as a JSON array, to the file TAVELIN_TEST_RECORDED_ARGUMENTS
// names, then ends. When TAVELIN_TEST_RECORDED_DOCUMENT names a file too, it first copies there
// the file its first argument names, as it finds it at its start.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const char* file = std::getenv("TAVELIN_TEST_RECORDED_ARGUMENTS");
  if (!file || !*file) return 2;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const char* document = std::getenv("TAVELIN_TEST_RECORDED_DOCUMENT");
  if (document && *document && !arguments.empty()) {
    std::ifstream found(arguments.front(), std::ios::binary);
    std::ofstream(document, std::ios::binary) << found.rdbuf();
  }
  // Written under another name first, so that a reader never sees half of it.
  const std::string partial = std::string(file) + ".partial";
  std::ofstream(partial) << nlohmann::json(arguments).dump() << "\n";
  return std::rename(partial.c_str(), file) == 0 ? 0 : 1;
}
