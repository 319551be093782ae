#include "query/QueryRun.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "model/Keys.h"
#include "model/ObjectDirectories.h"
#include "objinfo/Discovery.h"
#include "platform/FileBytes.h"
#include "platform/Interrupt.h"
#include "platform/OutputFile.h"
#include "platform/Process.h"
#include "query/Views.h"
#include "support/Overloaded.h"

namespace quarvel::query {
namespace {

constexpr std::string_view kProgram = "quarvel-query: ";

// A run that cannot go on; its message is already written.
struct QueryError {};

// The modules and problems of the walk as the views see them.
QueryModel ModelOf(Context& ctx, const Discovery& found) {
  QueryModel model;
  model.program = ctx.settings.PgmModName;
  std::unordered_map<std::string, std::size_t> missingIndex;
  std::unordered_set<std::string> cycleEdges;  // importer, character 0, imported
  for (const Problem& problem : found.problems) {
    if (const auto* missing = std::get_if<MissingObject>(&problem)) {
      auto [at, added] = missingIndex.emplace(missing->module, model.missing.size());
      if (added) model.missing.push_back({missing->module, {}});
      if (!missing->importer.empty())
        model.missing[at->second].importers.push_back(missing->importer);
    } else if (const auto* cycle = std::get_if<ImportCycle>(&problem)) {
      model.cycles.push_back({cycle->importer, cycle->module});
      cycleEdges.insert(cycle->importer + '\0' + cycle->module);
    }
  }
  MLHeader modules = ctx.catalogue.ModuleList.Header();
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);) {
    const ModuleInfo& info = *node->info;
    Module module{info.name,
                  info.key,
                  ObjectFileName(ctx.settings.ObjDirList, info),
                  info.hasInit,
                  info.hasTerm,
                  std::string(NameOf(found.enteredFrom.at(model.modules.size()))),
                  {}};
    MLHeader imports = info.imports.Header();
    ResetList(imports);
    for (MLNode* import = nullptr; ReadList(imports, import);) {
      Import edge{import->name, import->key};
      edge.missing = missingIndex.count(import->name) > 0;
      edge.closesCycle = cycleEdges.count(info.name + '\0' + import->name) > 0;
      const MLNode* imported = ctx.catalogue.ModuleList.Find(import->name);
      edge.matches = imported != nullptr && KeyMatch(import->key, imported->key);
      if (imported != nullptr && !edge.matches)
        model.mismatches.push_back({imported->name, imported->key, info.name, import->key});
      module.imports.push_back(std::move(edge));
    }
    model.modules.push_back(std::move(module));
  }
  return model;
}

// The problem that ended the walk, told on the error output.
void ReportStop(std::ostream& err, const Problem& problem) {
  std::visit(Overloaded{
                 [&](const MalformedObject& p) {
                   if (!p.failure.note.empty()) err << p.failure.note << '\n';
                   err << kProgram << p.fileName << ": " << p.failure.stop.message << '\n';
                 },
                 [&](const NoKeyInfo& p) {
                   err << kProgram << p.fileName << ": no key information for a module (no own key "
                       << "symbol in its Mod2Key section)\n";
                 },
                 [&](const OutOfMemory&) { err << kProgram << "out of memory\n"; },
                 [](const auto&) {},
             },
             problem);
}

void ReportMissing(std::ostream& err, const QueryModel& model) {
  for (const MissingModule& m : model.missing) {
    err << kProgram << "no object file " << m.name << ".o";
    for (std::size_t i = 0; i < m.importers.size(); ++i)
      err << (i == 0 ? " (imported by " : ", ") << m.importers[i];
    err << (m.importers.empty() ? "\n" : ")\n");
  }
}

// Paths removed when the scope that made them ends, however it ends (a
// failure, an interrupt): the temporary files of one output.
class RemovedAtEnd {
 public:
  RemovedAtEnd() = default;
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

  std::string Add(std::string path) {
    paths_.push_back(path);
    return path;
  }

 private:
  std::vector<std::string> paths_;
};

// Replaces path with text; a failure is told, an interrupt (after which
// ReplaceFile leaves path as it was) ends the run as an interrupt.
void Replace(const std::string& path, std::string_view text, std::ostream& err) {
  std::string error;
  if (ReplaceFile(path, text, error)) return;
  StopIfInterrupted();
  err << kProgram << error << '\n';
  throw QueryError{};
}

void Write(const QueryOptions& options, std::ostream& out, std::ostream& err,
           std::string_view text) {
  StopIfInterrupted();
  if (options.outFile.empty()) {
    out << text << std::flush;
  } else {
    Replace(options.outFile, text, err);
  }
}

// The graph as SVG, through Graphviz dot, run directly: the DOT text goes to
// a file in the private temporary directory; dot writes to standard output
// or, for -o, to a second file there, whose text then replaces the output
// file as any other output does. An interrupted or failed dot leaves the
// output file as it was.
void WriteSvg(const QueryOptions& options, const host::Environment& env, std::ostream& out,
              std::ostream& err, const std::string& dot) {
  std::string reason;
  const std::string temp = host::TempDir(env, &reason);
  if (temp.empty()) {
    err << kProgram << "temporary directory refused: " << reason << '\n';
    throw QueryError{};
  }
  RemovedAtEnd temporaries;
  const std::string stem = temp + "graph-" + std::to_string(host::ProcessId());
  const std::string source = temporaries.Add(stem + ".dot");
  Replace(source, dot, err);
  std::vector<std::string> arguments{"-Tsvg", source};
  const std::string rendered = stem + ".svg";
  if (!options.outFile.empty())
    arguments.insert(arguments.end(), {"-o", temporaries.Add(rendered)});
  out << std::flush;
  const host::ProcessResult run = host::RunProcess("dot", arguments);
  StopIfInterrupted();
  if (!run.started) {
    err << kProgram << "cannot run dot (" << run.error
        << "): install Graphviz, Debian package graphviz\n";
    throw QueryError{};
  }
  if (!run.Succeeded()) {
    err << kProgram << "dot could not render the graph\n";
    throw QueryError{};
  }
  if (options.outFile.empty()) return;
  const auto svg = FileBytes::Read(rendered, std::numeric_limits<std::uint64_t>::max(), "");
  if (!svg) {
    err << kProgram << rendered << ": " << svg.error() << '\n';
    throw QueryError{};
  }
  const std::span<const std::byte> bytes = svg->bytes();
  Write(options, out, err,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int Run(const QueryOptions& options, Context& ctx) {
  std::ostream& err = ctx.channels.err;
  Settings& settings = ctx.settings;
  if (!ProgramFromPath(settings.env, options.program, settings.PgmModName, settings.InfilDir)) {
    err << kProgram << "'" << options.program << "' names no module\n";
    return kQueryFailed;
  }
  if (!options.inDir.empty()) settings.InDir = DirectoryOption(settings.env, options.inDir);
  BuildObjDirList(ctx);
  const Discovery found =
      Discover(ctx, ProgramRoots(settings, settings.PgmModName), {DiscoveryOptions::Missing::GoOn});
  if (found.stopped) {
    ReportStop(err, found.problems.back());
    return kQueryFailed;
  }
  for (const Problem& problem : found.problems) {
    // An object file that was found but is no ELF32 big-endian file.
    const auto* missing = std::get_if<MissingObject>(&problem);
    if (missing != nullptr && !missing->reason.empty()) {
      err << missing->fileName << ": " << missing->reason << '\n';
      return kQueryFailed;
    }
  }
  const QueryModel model = ModelOf(ctx, found);
  const bool showsMissing = options.command == Command::Json || options.command == Command::Graph;
  if (!model.missing.empty() && !showsMissing) {
    ReportMissing(err, model);
    return kQueryFailed;
  }
  switch (options.command) {
    case Command::Order:
      Write(options, ctx.channels.out, err, OrderText(model));
      return kQueryDone;
    case Command::Objects:
      Write(options, ctx.channels.out, err, ObjectsText(model));
      return kQueryDone;
    case Command::Json:
      Write(options, ctx.channels.out, err, JsonText(model));
      return kQueryDone;
    case Command::Graph: {
      const auto dot = DotText(model, options.around, options.depth);
      if (!dot) {
        err << kProgram << "--around " << options.around << ": no such module in the program\n";
        return kQueryFailed;
      }
      if (options.svg) {
        WriteSvg(options, settings.env, ctx.channels.out, err, *dot);
      } else {
        Write(options, ctx.channels.out, err, *dot);
      }
      return kQueryDone;
    }
    case Command::Rebuild: {
      const std::vector<Recompile> modules = ModulesToRecompile(model, options.all);
      Write(options, ctx.channels.out, err, RebuildText(modules, options.why));
      return modules.empty() ? kQueryDone : kQueryNeedsRebuild;
    }
  }
  return kQueryFailed;
}

}  // namespace

int RunQuery(const QueryOptions& options, const host::Environment& env, std::ostream& out,
             std::ostream& err) {
  Context ctx(out, err, nullptr, env);
  try {
    return Run(options, ctx);
  } catch (const QueryError&) {
  } catch (const InterruptStop&) {
  } catch (const FatalStop& stop) {
    err << kProgram << stop.message() << '\n';
  }
  return kQueryFailed;
}

int FinalStatus(int status, std::ostream& err) {
  if (!host::Interrupted()) return status;
  const int signal = host::LastInterruptSignal();
  err << kProgram << "interrupted by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << '\n';
  return kQueryInterrupted + signal;
}

}  // namespace quarvel::query
