// The settings and the catalogue of one run, held in one context object that
// the driver owns and passes to every operation that needs them.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>

#include "model/ModuleCatalogue.h"
#include "platform/OutputFile.h"
#include "support/Debugging.h"

namespace quarvel {

inline constexpr std::string_view kSystemRTS = "SystemRTS";
inline constexpr std::string_view kCNewLib = "CNewLib";

struct Context {
  explicit Context(std::ostream& out = std::cout, Debugging debugging = Debugging())
      : out(out), debug(debugging) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  std::ostream& out;  // the console: standard output of the run
  Debugging debug;

  // Diagnostics state.
  std::uint32_t ErrStatus = 0;
  int ReturnCode = 0;

  // Catalogue lists. ModuleList and EnteredList are searched by name.
  MLList ModuleList{true};
  MLList EnteredList{true};
  MLList PgmModList;
  MLList ObjDirList;
  MLList LinkLibList;

  std::string PgmModName;
  std::string InfilDir;
  std::string InDir;
  std::string OutDir;
  std::string MapFileName;
  std::string StartupFileName;
  std::string LnkFileName;

  std::int32_t MinStack = 0;
  unsigned NumLinkLibs = 0;
  unsigned NumInitOnly = 0;
  unsigned NumTermOnly = 0;
  unsigned NumInitAndTerm = 0;
  bool InclDbg = false;
  bool Verbose = false;
  bool VerbosePlus = false;
  bool DebugTrace = false;
  bool UseLibm = false;
  bool UseLibc = false;

  OutputFile StartupChan;
  OutputFile LnkChan;
};

// Releases the catalogue: every node of ModuleList and the records it owns.
inline void CleanupModuleList(Context& ctx) { DiscardList(ctx.ModuleList); }

}  // namespace quarvel
