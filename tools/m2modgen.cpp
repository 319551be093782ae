// Writes the GNU assembler source of a compiled module as the compiler lays
// it out: the own key symbol defined in the SHT_NOBITS section Mod2Key, one
// undefined key symbol per import, and initialisation and termination bodies
// in .text that print a line through the test runtime.
//
//   m2modgen NAME KEY [options]          (source on standard output)
//
// The options are those of ModuleDescription.h.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "ModuleDescription.h"

namespace {

using Module = ModuleDescription;

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "m2modgen: " << why
            << "\nusage: m2modgen NAME KEY [--import NAME:KEY]... "
               "[--init] [--term] [--halt-in-init] [--procs N] [--call SYM]... "
               "[--mod2key SYM]... [--undef SYM]... [--def SYM]... [--no-own-key] "
               "[--progbits-key]\n";
  std::exit(2);
}

void Body(std::ostream& out, const Module& m, std::string_view kind, bool halt) {
  const std::string symbol = m.name + "$_" + std::string(kind);
  out << "    .globl " << symbol << "\n"
      << "    .type " << symbol << ",@function\n"
      << symbol << ":\n"
      << "    mflr %r0\n"
      << "    stwu %r1,-16(%r1)\n"
      << "    stw %r0,20(%r1)\n"
      << "    lis %r3,.Lmsg_" << kind << "@ha\n"
      << "    addi %r3,%r3,.Lmsg_" << kind << "@l\n"
      << "    bl SystemRTS$PutLine\n";
  for (const auto& call : m.calls) out << "    bl " << call << "\n";
  if (halt) out << "    bl SystemRTS$Halt\n";
  out << "    lwz %r0,20(%r1)\n"
      << "    addi %r1,%r1,16\n"
      << "    mtlr %r0\n"
      << "    blr\n";
}

void Write(std::ostream& out, const Module& m) {
  out << "# module " << m.name << "\n";
  out << "    .section Mod2Key,\"aw\"," << (m.progbits ? "@progbits" : "@nobits") << "\n";
  if (m.ownKey)
    out << "    .globl " << m.name << "$" << m.key << "\n" << m.name << "$" << m.key << ":\n";
  for (const auto& raw : m.mod2key) out << "    .globl " << raw << "\n" << raw << ":\n";
  for (const auto& import : m.imports) out << "    .globl " << import << "\n";
  for (const auto& raw : m.undefs) out << "    .globl " << raw << "\n";
  out << "    .section .text\n    .align 2\n";
  if (m.init) Body(out, m, "init", m.haltInInit);
  if (m.term) Body(out, m, "term", false);
  for (int i = 0; i < m.procs; ++i) {
    const std::string symbol = m.name + "$Proc" + std::to_string(i);
    out << "    .globl " << symbol << "\n" << symbol << ":\n    blr\n";
  }
  if (!m.calls.empty() && !m.init && !m.term) {
    out << ".Lcalls:\n";
    for (const auto& call : m.calls) out << "    bl " << call << "\n";
    out << "    blr\n";
  }
  for (const auto& raw : m.defs) out << "    .globl " << raw << "\n" << raw << ":\n    blr\n";
  if (m.init || m.term) {
    out << "    .section .rodata\n";
    if (m.init) out << ".Lmsg_init:\n    .asciz \"init " << m.name << "\"\n";
    if (m.term) out << ".Lmsg_term:\n    .asciz \"term " << m.name << "\"\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Usage("NAME and KEY are required");
  Module m;
  m.name = argv[1];
  m.key = argv[2];
  const std::vector<std::string> options(argv + 3, argv + argc);
  if (const std::string why = ParseModuleOptions(options, m); !why.empty()) Usage(why);
  Write(std::cout, m);
  return std::cout.good() ? 0 : 1;
}
