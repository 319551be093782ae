// The floor of reading a program's object files: for each path, one line of
// the list file given (or of standard input), open, fstat, one pread of the
// whole file and close, nothing else, as a minimal loader would. It prints
// the files and bytes read, so that a run can be checked.
//
//   floor_reader LIST
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_reader LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "floor_reader: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);) paths.push_back(line);
  std::size_t files = 0;
  std::size_t bytes = 0;
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
      const auto size = static_cast<std::size_t>(info.st_size);
      const auto data = std::make_unique_for_overwrite<char[]>(size);
      const ssize_t n = ::pread(fd, data.get(), size, 0);
      if (n > 0) bytes += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ++files;
  }
  std::printf("%zu files, %zu bytes\n", files, bytes);
  return files == paths.size() ? 0 : 1;
}
