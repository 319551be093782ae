// Object files for the tests, made at test time in a scratch directory of
// the test's own that is removed with the fixture, each from a ModuleDescription
// value: m2objgen's writer lays a module's object out as the real assembler
// does with m2modgen's source for it (the end-to-end test scale_test holds
// the two to the same symbols, relocations and sections).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModuleObject.h"
#include "ScratchDir.h"
#include "objinfo/ElfImage.h"

extern char** environ;

namespace quarvel::test {

// Runs argv (no shell), standard output to outPath when given. Answers the
// exit status, or -1 when the program did not start or did not exit.
inline int RunTool(const std::vector<std::string>& argv, const std::string& outPath = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

class ObjFixture {
 public:
  ObjFixture() = default;
  ObjFixture(const ObjFixture&) = delete;
  ObjFixture& operator=(const ObjFixture&) = delete;

  // The directory, ending in "/".
  const std::string& dir() const { return dir_; }

  // A subdirectory (made when missing), ending in "/".
  std::string Subdir(const std::string& name) const {
    std::filesystem::create_directories(dir_ + name);
    return dir_ + name + "/";
  }

  // Writes the object file of the module m describes to <where><name>.o,
  // where is the fixture's directory unless given; answers that path.
  std::string Module(const ModuleDescription& m, const std::string& where = {}) const {
    return ModuleAs(m.name, m, where);
  }

  // The same, to <where><stem>.o: a file named otherwise than its module.
  std::string ModuleAs(const std::string& stem, const ModuleDescription& m,
                       const std::string& where = {}) const {
    if (const std::string why = KeyFault(m.name, m.key); !why.empty())
      throw std::invalid_argument(why);
    const ModuleObject object = WriteModuleObject(m);
    if (!object.fault.empty()) throw std::invalid_argument(object.fault);
    const std::string path = (where.empty() ? dir_ : where) + stem + ".o";
    WriteBytes(path, std::string(object.bytes.begin(), object.bytes.end()));
    return path;
  }

  // The output of powerpc-linux-gnu-readelf with the given options.
  std::string Readelf(const std::string& path, const std::vector<std::string>& options) const {
    std::vector<std::string> argv{"powerpc-linux-gnu-readelf"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    const std::string out = dir_ + "readelf.out";
    if (RunTool(argv, out) != 0) throw std::runtime_error("readelf failed for " + path);
    return ReadBytes(out);
  }

 private:
  ScratchDir scratch_{"quarvel_obj"};
  std::string dir_ = scratch_.prefix();
};

// The bytes of an assembled object file, with typed access for edits. It
// trusts the file (the tests only edit well-formed objects) and finds
// sections by name through e_shstrndx.
class ElfBytes {
 public:
  explicit ElfBytes(std::string bytes) : bytes_(std::move(bytes)) {}

  std::string& bytes() { return bytes_; }

  Elf32_Ehdr Header() const { return Get<Elf32_Ehdr>(0); }
  void SetHeader(const Elf32_Ehdr& header) { Put(0, header); }

  Elf32_Shdr Section(std::uint32_t index) const { return Get<Elf32_Shdr>(SectionAt(index)); }
  void SetSection(std::uint32_t index, const Elf32_Shdr& header) { Put(SectionAt(index), header); }

  std::uint32_t SectionIndex(std::string_view name) const {
    const Elf32_Shdr names = Section(Header().e_shstrndx);
    for (std::uint32_t i = 0; i < Header().e_shnum; ++i) {
      if (std::string_view(bytes_.c_str() + names.sh_offset + Section(i).sh_name) == name) {
        return i;
      }
    }
    throw std::runtime_error("no section " + std::string(name));
  }

  Elf32_Sym Symbol(std::uint32_t index) const { return Get<Elf32_Sym>(SymbolAt(index)); }
  void SetSymbol(std::uint32_t index, const Elf32_Sym& symbol) { Put(SymbolAt(index), symbol); }

  // Index of the first symbol with that name.
  std::uint32_t SymbolIndex(std::string_view name) const {
    const Elf32_Shdr symtab = Section(SectionIndex(".symtab"));
    const Elf32_Shdr strtab = Section(symtab.sh_link);
    for (std::uint32_t i = 0; i < symtab.sh_size / sizeof(Elf32_Sym); ++i) {
      if (std::string_view(bytes_.c_str() + strtab.sh_offset + Symbol(i).st_name) == name) {
        return i;
      }
    }
    throw std::runtime_error("no symbol " + std::string(name));
  }

 private:
  std::size_t SectionAt(std::uint32_t index) const {
    return Header().e_shoff + std::size_t{index} * sizeof(Elf32_Shdr);
  }
  std::size_t SymbolAt(std::uint32_t index) const {
    return Section(SectionIndex(".symtab")).sh_offset + std::size_t{index} * sizeof(Elf32_Sym);
  }
  template <typename T>
  T Get(std::size_t offset) const {
    if (offset > bytes_.size() || sizeof(T) > bytes_.size() - offset) {
      throw std::runtime_error("edit outside the file");
    }
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }
  template <typename T>
  void Put(std::size_t offset, const T& value) {
    Get<T>(offset);  // bounds check
    std::memcpy(bytes_.data() + offset, &value, sizeof(T));
  }

  std::string bytes_;
};

}  // namespace quarvel::test
