/*
 * Makes a uniquely named folder under the system temp folder with mkdtemp and removes it
 * recursively on destruction, ignoring errors. The helpers read or overwrite a whole file in
 * binary mode.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rowspill::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rowspill-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace rowspill::test
