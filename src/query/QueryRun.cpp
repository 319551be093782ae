#include "query/QueryRun.h"

#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "model/Keys.h"
#include "model/ObjectDirectories.h"
#include "objinfo/Discovery.h"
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
QueryModel ModelOf(Context& ctx, const std::vector<Problem>& problems) {
  QueryModel model;
  model.program = ctx.settings.PgmModName;
  std::unordered_map<std::string, std::size_t> missingIndex;
  std::unordered_set<std::string> cycleEdges;  // importer, character 0, imported
  for (const Problem& problem : problems) {
    if (const auto* missing = std::get_if<MissingObject>(&problem)) {
      auto [at, added] = missingIndex.emplace(missing->module, model.missing.size());
      if (added) model.missing.push_back({missing->module, {}});
      if (!missing->importer.empty())
        model.missing[at->second].importers.push_back(missing->importer);
    } else if (const auto* cycle = std::get_if<ImportCycle>(&problem)) {
      model.cycles.push_back(cycle->chain);
      cycleEdges.insert(cycle->chain.front() + '\0' + cycle->chain.back());
    }
  }
  MLHeader modules = ctx.catalogue.ModuleList.Header();
  ResetList(modules);
  for (MLNode* node = nullptr; ReadList(modules, node);) {
    const ModuleInfo& info = *node->info;
    Module module{info.name,    info.key,     ObjectFileName(ctx.settings.ObjDirList, info),
                  info.hasInit, info.hasTerm, {}};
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

void Write(const QueryOptions& options, std::ostream& out, std::ostream& err,
           const std::string& text) {
  if (options.outFile.empty()) {
    out << text << std::flush;
    return;
  }
  std::string error;
  if (!ReplaceFile(options.outFile, text, error)) {
    err << kProgram << error << '\n';
    throw QueryError{};
  }
}

// The graph as SVG, through Graphviz dot, run directly: the DOT text goes to
// a file in the private temporary directory, dot writes to standard output
// or, for -o, to a new file that then replaces the output file.
void WriteSvg(const QueryOptions& options, const host::Environment& env, std::ostream& out,
              std::ostream& err, const std::string& dot) {
  std::string reason;
  const std::string temp = host::TempDir(env, &reason);
  if (temp.empty()) {
    err << kProgram << "temporary directory refused: " << reason << '\n';
    throw QueryError{};
  }
  const std::string source = temp + "graph-" + std::to_string(host::ProcessId()) + ".dot";
  std::string error;
  if (!ReplaceFile(source, dot, error)) {
    err << kProgram << error << '\n';
    throw QueryError{};
  }
  std::vector<std::string> arguments{"-Tsvg", source};
  const std::string rendered = options.outFile + ".svg-" + std::to_string(host::ProcessId());
  if (!options.outFile.empty()) arguments.insert(arguments.end(), {"-o", rendered});
  out << std::flush;
  const host::ProcessResult run = host::RunProcess("dot", arguments);
  std::remove(source.c_str());
  if (!run.started) {
    err << kProgram << "cannot run dot (" << run.error
        << "): install Graphviz, Debian package graphviz\n";
    throw QueryError{};
  }
  const bool renamed =
      run.Succeeded() &&
      (options.outFile.empty() || std::rename(rendered.c_str(), options.outFile.c_str()) == 0);
  if (!options.outFile.empty()) std::remove(rendered.c_str());
  if (!renamed) {
    err << kProgram << "dot could not render the graph\n";
    throw QueryError{};
  }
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
  const QueryModel model = ModelOf(ctx, found.problems);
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
    return kQueryFailed;
  } catch (const FatalStop& stop) {
    err << kProgram << stop.message() << '\n';
    return kQueryFailed;
  }
}

}  // namespace quarvel::query
