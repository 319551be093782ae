// What one compiled module's object file holds, in the terms of the
// generators' options, and the parser of those options. m2modgen writes it
// as assembler source; m2objgen writes the object file directly.
//
// Every KEY, the module's own and its imports', is twelve hexadecimal digits
// (upper case); anything else is refused. Malformed key symbols are made
// with the raw options (--no-own-key --mod2key NAME$0123, say).
//
// The options are those of kModuleOptionsUsage below.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The options of one module, as the generators' usage tells them.
inline constexpr std::string_view kModuleOptionsUsage =
    R"(  --import NAME:KEY   an import key symbol (repeatable, kept in order)
  --init, --term      the module has that body; it prints "init NAME" /
                      "term NAME" through SystemRTS$PutLine
  --halt-in-init      the initialisation body halts the program
                      (SystemRTS$Halt) after printing its line
  --procs N           N ordinary procedures NAME$ProcI (i from 0)
  --call SYMBOL       a body references SYMBOL (an undefined symbol)
  --mod2key SYMBOL    one more symbol defined in Mod2Key (raw)
  --undef SYMBOL      one more undefined symbol (raw)
  --def SYMBOL        one more symbol defined in .text (raw)
  --no-own-key        leave the own key symbol out
  --progbits-key      make Mod2Key a PROGBITS section instead
)";

// Every member has its default, so that a description can be written as a
// value that names only what it sets ({.name = "A", .key = "...", .init =
// true}).
struct ModuleDescription {
  std::string name = {};
  std::string key = {};
  std::vector<std::string> imports = {};  // "Name$KEY"
  bool init = false;
  bool term = false;
  bool haltInInit = false;
  int procs = 0;
  std::vector<std::string> calls = {};
  std::vector<std::string> mod2key = {};
  std::vector<std::string> undefs = {};
  std::vector<std::string> defs = {};
  bool ownKey = true;
  bool progbits = false;
};

// Whether text is a key in its text form: twelve hexadecimal digits, A to F
// in upper case.
inline bool IsKeyText(std::string_view text) {
  return text.size() == 12 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// The empty string, or why key is not the key of module.
inline std::string KeyFault(std::string_view module, std::string_view key) {
  if (IsKeyText(key)) return {};
  return "the key '" + std::string(key) + "' of " + std::string(module) +
         " is not 12 hexadecimal digits (0-9 and upper-case A-F, such as 0A1B2C3D4E5F)";
}

// Checks the key of m and reads options into m; the empty string, or what is
// wrong with them. A malformed own key symbol is made with --no-own-key and
// --mod2key.
inline std::string ParseModuleOptions(std::span<const std::string> options, ModuleDescription& m) {
  if (std::string why = KeyFault(m.name, m.key); !why.empty()) return why;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string_view arg = options[i];
    const bool hasValue = i + 1 < options.size();
    auto value = [&]() -> std::string { return options[++i]; };
    if (arg == "--init") {
      m.init = true;
    } else if (arg == "--term") {
      m.term = true;
    } else if (arg == "--halt-in-init") {
      m.haltInInit = true;
    } else if (arg == "--no-own-key") {
      m.ownKey = false;
    } else if (arg == "--progbits-key") {
      m.progbits = true;
    } else if (arg != "--import" && arg != "--procs" && arg != "--call" && arg != "--mod2key" &&
               arg != "--undef" && arg != "--def") {
      return "unknown option " + std::string(arg);
    } else if (!hasValue) {
      return std::string(arg) + " needs a value";
    } else if (arg == "--import") {
      const std::string v = value();
      const auto colon = v.find(':');
      if (colon == std::string::npos) return "--import takes NAME:KEY";
      if (std::string why = KeyFault(v.substr(0, colon), v.substr(colon + 1)); !why.empty())
        return "--import " + v + ": " + why;
      m.imports.push_back(v.substr(0, colon) + "$" + v.substr(colon + 1));
    } else if (arg == "--procs") {
      m.procs = std::atoi(value().c_str());
    } else if (arg == "--call") {
      m.calls.push_back(value());
    } else if (arg == "--mod2key") {
      m.mod2key.push_back(value());
    } else if (arg == "--undef") {
      m.undefs.push_back(value());
    } else {
      m.defs.push_back(value());
    }
  }
  return {};
}
