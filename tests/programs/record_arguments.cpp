// Stands in for a new version of the program in the whole-program tests of the updater: it writes
// the arguments it was started with, as a JSON array, to the file TAVELIN_TEST_RECORDED_ARGUMENTS
// names, then runs on for 8 s without taking the program's lock, as a new version that started.
// With TAVELIN_TEST_EXIT_AT_ONCE it ends at once with that exit code instead, as one that fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (const char* code = std::getenv("TAVELIN_TEST_EXIT_AT_ONCE"); code && *code) return std::atoi(code);
  const char* file = std::getenv("TAVELIN_TEST_RECORDED_ARGUMENTS");
  if (!file || !*file) return 2;
  // Byte for byte: an argument that is not UTF-8 is kept as its bytes, one number each.
  nlohmann::json arguments = nlohmann::json::array();
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    arguments.push_back(nlohmann::json::array());
    for (const unsigned char byte : argument) arguments.back().push_back(byte);
  }
  // Written under another name first, so that a reader never sees half of it.
  const std::string partial = std::string(file) + ".partial";
  std::ofstream(partial) << arguments.dump() << "\n";
  if (std::rename(partial.c_str(), file) != 0) return 1;
  std::this_thread::sleep_for(std::chrono::seconds(8));
  return 0;
}
