#include "query/QueryRun.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <span>
#include <sstream>
#include <string_view>

#include "model/Keys.h"
#include "objinfo/FindProgram.h"
#include "objinfo/ImportGraph.h"
#include "objinfo/ObjectDirectories.h"
#include "objinfo/SearchReport.h"
#include "platform/FileBytes.h"
#include "platform/Interrupt.h"
#include "platform/OutputFile.h"
#include "platform/TempDir.h"
#include "query/Budgets.h"
#include "query/DotGraph.h"
#include "query/DotRun.h"
#include "query/ImportChains.h"
#include "query/JsonDocument.h"
#include "query/MissingModules.h"
#include "query/ProgramDiff.h"
#include "query/ProgramState.h"
#include "query/Rebuild.h"
#include "query/Report.h"
#include "query/TextViews.h"
#include "support/NameList.h"
#include "support/Overloaded.h"

namespace quarvel::query {
namespace {

constexpr std::string_view kProgram = "quarvel-query: ";

// Every step of a run answers an Expected. Its error ends the run: the
// interrupt's error (FinalStatus tells that), or the error of a run that
// cannot go on, whose message is what it still has to tell on the error
// output, whole lines; RunQuery tells it and ends the run with
// kQueryFailed. A step reads the errors of the core and words them.

// The end of a run that tells lines.
Error Ending(std::string lines) { return Error{{}, std::move(lines)}; }

// The end of a run told as the error's text after the program's name.
Error Told(const Error& error) { return Ending(std::string(kProgram) + error.Text() + '\n'); }

// The end of a run whose step failed with error: an interrupt, after which
// the step's error is the interrupt's doing, or else the error told.
Error EndingOf(const Error& error) {
  if (platform::Interrupted()) return InterruptError();
  return Told(error);
}

// Where the program's modules are looked for: the object directories of
// the program module's path and --indir, in search order, and their
// prefixes.
struct Search {
  std::string program;
  std::vector<ObjectDirectory> directories;
  std::vector<std::string> prefixes;
};

// Ends an interrupted run at the next step; FinalStatus says why it ended.
Expected<void> NotInterrupted() {
  if (platform::Interrupted()) return InterruptError();
  return {};
}

// The problem that ended the walk, told on err.
void ReportStop(std::ostream& err, const Problem& problem) {
  std::visit(Overloaded{
                 // The reader's words name the file once and say what is wrong.
                 [&](const MalformedObject& p) { err << kProgram << p.error.Text() << '\n'; },
                 [&](const NoKeyInfo& p) {
                   err << kProgram << p.fileName << ": no key information for a module (no own key "
                       << "symbol in its Mod2Key section)\n";
                 },
                 [&](const OutOfMemory& p) {
                   err << kProgram << "out of memory making the record of module " << p.module
                       << '\n';
                 },
                 [](const auto&) {},
             },
             problem);
}

// The missing modules, each with its importers and the object files near
// its name, then the directories searched, as quarvel's hint lists them.
// Long lists name the first few and count the rest; json has them whole.
void ReportMissing(std::ostream& err, const Search& search,
                   const std::vector<MissingModule>& missing) {
  NearObjects near(search.prefixes);
  bool cut = NamesLeftOut(missing.size()) != 0;
  const auto lineOf = [&](const MissingModule& m) {
    std::string line = std::string(kProgram) + "no object file " + m.name + ".o";
    NameList importers;
    for (const std::string& importer : m.importers) importers.Add(importer);
    if (!importers.empty()) line += " (imported by " + importers.Text() + ")";
    cut = cut || importers.Cut();
    const std::string meant = DidYouMean(near.Of(m.name));
    return line + (meant.empty() ? "" : "; ") + meant;
  };
  for (const std::string& line :
       ListedLines(missing, lineOf, kProgram, " modules without an object file"))
    err << line << '\n';
  if (cut)
    err << kProgram << "quarvel-query json lists every missing module with all its importers\n";
  err << kProgram << "the object directories searched, in order:\n";
  for (const std::string& line : SearchedDirectoryLines(search.directories)) err << line << '\n';
}

// The end of a run for a module named on the command line (by what, as
// the user wrote it) that is not in the program, with the object files near
// its name.
Error Unknown(const Search& search, std::string_view what, std::string_view name) {
  const std::string meant = DidYouMean(NearObjects(search.prefixes).Of(name));
  return Ending(std::string(kProgram) + std::string(what) + ": no such module in the program" +
                (meant.empty() ? "" : "; ") + meant + '\n');
}

// The end of a run that tells what report writes.
template <typename Report, typename... Args>
Error EndingReported(Report report, const Args&... args) {
  std::ostringstream told;
  report(told, args...);
  return Ending(std::move(told).str());
}

// How long an output that is a FIFO has no reader, or takes nothing more,
// before the run says that it waits.
constexpr std::chrono::seconds kReaderPatience{1};

// Replaces path with text; a failure is told, an interrupt (after which
// ReplaceFile leaves path as it was) ends the run as an interrupt. A FIFO
// or stream there that no one reads for a while is said.
Expected<void> Replace(const std::string& path, std::string_view text, std::ostream& err) {
  const platform::WaitNotice notice{kReaderPatience, [&] {
                                      err << kProgram << "waiting for a reader of " << path << '\n'
                                          << std::flush;
                                    }};
  const Expected<void> written = ReplaceFile(path, text, notice);
  if (written) return {};
  return EndingOf(written.error());
}

Expected<void> Write(const QueryOptions& options, std::ostream& out, std::ostream& err,
                     std::string_view text) {
  if (Expected<void> going = NotInterrupted(); !going) return going;
  if (!options.outFile.empty()) return Replace(options.outFile, text, err);
  out << text << std::flush;
  return {};
}

// The graph as SVG, through Graphviz dot (query/DotRun.h): on standard
// output, or for -o, replacing the output file as any other output does.
// An interrupted or failed dot leaves the output file as it was. What dot
// says is shown with the user's output in place of its temporary files'
// names.
Expected<void> WriteSvg(const QueryOptions& options, const platform::Environment& env,
                        std::ostream& out, std::ostream& err, const std::string& dot) {
  const Expected<std::string> tempDir = platform::TempDir(env);
  if (!tempDir) {
    return Ending(std::string(kProgram) + "temporary directory refused: " + tempDir.error().Text() +
                  '\n');
  }
  const bool toOutput = options.outFile.empty();
  out << std::flush;
  const DotRun run = RunDot(dot, *tempDir, env.searchPath, toOutput,
                            toOutput ? "standard output" : options.outFile);
  err << run.said << std::flush;
  if (!run.svg) return EndingOf(run.svg.error());
  if (toOutput) return {};
  return Write(options, out, err, *run.svg);
}

// Whether dot can lay the graph out in a reasonable time: at most
// kSvgLimit nodes and edges drawn. Above it, dot runs for minutes; the
// message says so and what to draw instead.
constexpr std::size_t kSvgLimit = 12000;

Expected<void> FitsDot(const DotGraph& graph) {
  if (graph.nodes + graph.edges <= kSvgLimit) return {};
  return Ending(std::string(kProgram) + "the graph has " + std::to_string(graph.nodes) +
                " nodes and " + std::to_string(graph.edges) +
                " edges, more than dot lays out in reasonable time (" + std::to_string(kSvgLimit) +
                " together); draw a part of it with --around NAME [--depth N], or leave out --svg "
                "for the DOT text\n");
}

// The answer of make, which makes what; running out of memory in it is
// told as "out of memory making the JSON document" and ends the run. The
// words are written at once, while the memory that make held is free, so
// that the end tells nothing more.
template <typename Make>
auto Making(std::string_view what, std::ostream& err, Make&& make) -> decltype(make()) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory making " << what << '\n';
    return Ending({});
  }
}

// What a command needs: the program found (diff finds its two itself), of
// the search the shadowed object files and each module's section sizes,
// and whether it shows missing modules itself (elsewhere they are told and
// fail the run).
struct Needs {
  bool program = true;
  bool shadowed = false;
  bool sizes = false;
  bool showsMissing = false;
};

// A program found as quarvel finds it, with where it was looked for.
struct Discovered {
  Search search;
  FoundProgram found;
};

// Finds program as the link does; a program path that names no module, a
// malformed object file or a walk that stopped is told and ends the run.
// An -indir that names no directory is warned about unless warned is set,
// and warned is set then.
Expected<Discovered> Discover(const QueryOptions& options, const platform::Environment& env,
                              const std::string& program, const Needs& needs, std::ostream& err,
                              bool& warned) {
  Expected<ProgramPath> named = ProgramFromPath(env, program);
  if (!named) {
    const Error& refused = named.error();
    std::string told = std::string(kProgram) + "'" + refused.file + "' " + refused.message + '\n';
    if (const std::string way = WayRoundOf(refused); !way.empty())
      told += std::string(kProgram) + way + '\n';
    return Ending(std::move(told));
  }
  Search search;
  search.program = std::move(named->name);
  const std::string inDir = options.inDir.empty() ? "" : DirectoryOption(env, options.inDir);
  search.directories = ObjectDirectoriesOf(env, named->dir, inDir);
  search.prefixes = PrefixesOf(search.directories);
  // An -indir that names no directory is warned about as quarvel warns
  // about it; the query goes on.
  constexpr ObjectDirectory::Origin kInDir[] = {ObjectDirectory::Origin::InDir};
  for (const std::string& line : MissingDirectoryLines(search.directories, kInDir)) {
    if (!warned) err << line << '\n';
  }
  warned = true;
  Expected<FoundProgram> made =
      Making("the list of the program's modules", err, [&]() -> Expected<FoundProgram> {
        return FindProgram({.program = search.program,
                            .directories = search.prefixes,
                            .missing = ProgramSearch::Missing::GoOn,
                            .stop = platform::Interrupted,
                            .shadowed = needs.shadowed,
                            .sizes = needs.sizes});
      });
  if (!made) return std::move(made.error());
  FoundProgram& found = *made;
  if (found.interrupted && platform::Interrupted()) return InterruptError();
  for (const std::string& line : ForeignObjectLines(found.foreign)) err << line << '\n';
  if (found.stopped) return EndingReported(ReportStop, found.problems.back());
  for (const Problem& problem : found.problems) {
    // An object file that was found but is no ELF32 big-endian file.
    const auto* missing = std::get_if<MissingObject>(&problem);
    if (missing != nullptr && !missing->reason.empty())
      return Ending(missing->fileName + ": " + missing->reason + '\n');
  }
  return Discovered{std::move(search), std::move(found)};
}

// The bytes of a file named on the command line, as text; a file that
// cannot be read is told and ends the run.
Expected<std::string> TextOfFile(const std::string& path) {
  const auto bytes = FileBytes::Read(path, std::numeric_limits<std::uint64_t>::max(), "");
  if (!bytes) return EndingOf(bytes.error());
  const std::span<const std::byte> data = bytes->bytes();
  return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// The state that the json document text, read from file, holds; a
// document that this reader cannot read is told and ends the run.
Expected<ProgramState> DocumentState(std::string_view text, const std::string& file) {
  Expected<ProgramState> state = ReadProgramDocument(text, file);
  if (!state) return Told(state.error());
  return state;
}

// OLD or NEW of diff: a saved json document (a word that ends in ".json",
// or a file whose text starts with "{"), or else a program found now.
Expected<ProgramState> StateNamed(const QueryOptions& options, const platform::Environment& env,
                                  const std::string& word, const Needs& needs, std::ostream& err,
                                  bool& warned) {
  std::optional<std::string> text;
  if (word.ends_with(".json")) {
    Expected<std::string> read = TextOfFile(word);
    if (!read) return std::move(read.error());
    text = std::move(*read);
  } else if (auto present =
                 FileBytes::ReadIfPresent(word, std::numeric_limits<std::uint64_t>::max(), "");
             present && *present) {
    const std::span<const std::byte> data = (*present)->bytes();
    std::string found(reinterpret_cast<const char*>(data.data()), data.size());
    if (LooksLikeDocument(found)) text = std::move(found);
  } else {
    ConsumeError(present);
  }
  if (text) return DocumentState(*text, word);
  const Expected<Discovered> program = Discover(options, env, word, needs, err, warned);
  if (!program) return program.error();
  if (Expected<void> going = NotInterrupted(); !going) return std::move(going.error());
  const ProgramView view(program->found);
  return StateOf(view, CostsOf(view));
}

// One run of a command: its options and channels, and for a command that
// reads the program found, where it was looked for and the view of it.
struct Call {
  const QueryOptions& options;
  const platform::Environment& env;
  std::ostream& out;
  std::ostream& err;
  const Search* search = nullptr;
  const ProgramView* view = nullptr;
};

// The end of a command that writes text as its output: status once the
// text is written.
Expected<int> Written(const Call& call, std::string_view text, int status = kQueryDone) {
  if (Expected<void> written = Write(call.options, call.out, call.err, text); !written)
    return std::move(written.error());
  return status;
}

// A command that shows its program in text made of the view.
template <std::string (*Text)(const ProgramView&)>
Expected<int> Shows(const Call& call) {
  return Written(call, Text(*call.view));
}

std::string OrderOf(const ProgramView& view) { return OrderText(view.Found()); }
std::string ObjectsOf(const ProgramView& view) { return ObjectsText(view.Found()); }
std::string ShadowedOf(const ProgramView& view) { return ShadowedText(view.Found()); }
std::string JsonOf(const ProgramView& view) { return JsonText(view, CostsOf(view)); }

// report: the page of the program and, with --compare, of what changed
// since the saved document, the diff --json of it against the program.
Expected<int> Report(const Call& call) {
  const QueryOptions& options = call.options;
  std::string changes;
  const ModuleCosts costs = CostsOf(*call.view);
  if (!options.compare.empty()) {
    const Expected<std::string> text = TextOfFile(options.compare);
    if (!text) return text.error();
    const Expected<ProgramState> before = DocumentState(*text, options.compare);
    if (!before) return before.error();
    changes = DiffJson(DiffPrograms(*before, StateOf(*call.view, costs), false));
  }
  return Written(call, ReportText(JsonText(*call.view, costs), changes));
}

// why: the chains to the module, or a module that is not in the program.
Expected<int> Why(const Call& call) {
  const QueryOptions& options = call.options;
  const auto chains = ImportChains(*call.view, options.module, options.all);
  if (!chains) return Unknown(*call.search, "why " + options.module, options.module);
  return Written(call, ChainsText(*chains));
}

// size, and with --budget the budgets its modules exceed, on err: exit
// status 1 when one is.
Expected<int> Size(const Call& call) {
  const QueryOptions& options = call.options;
  const FoundProgram& found = call.view->Found();
  std::vector<Budget> budgets;
  if (!options.budget.empty()) {
    const Expected<std::string> text = TextOfFile(options.budget);
    if (!text) return text.error();
    Expected<std::vector<Budget>> read = ReadBudgets(*text, options.budget);
    if (!read) return Told(read.error());
    budgets = std::move(*read);
    if (const auto unknown = UnknownBudget(found, budgets)) {
      return Unknown(*call.search,
                     options.budget + ":" + std::to_string(unknown->line) + ": " + unknown->name,
                     unknown->name);
    }
  }
  const ModuleCosts costs = CostsOf(*call.view);
  if (Expected<int> shown = Written(call, SizeText(found, costs)); !shown) return shown;
  const std::vector<std::string> over = OverBudget(found, costs, budgets);
  for (const std::string& line : over) call.err << line << '\n';
  return over.empty() ? kQueryDone : kQueryOverBudget;
}

Expected<int> Graph(const Call& call) {
  const QueryOptions& options = call.options;
  const auto dot = DotText(*call.view, {options.around, options.depth, options.allEdges});
  if (!dot) return Unknown(*call.search, "--around " + options.around, options.around);
  Expected<void> written = [&]() -> Expected<void> {
    if (!options.svg) return Write(options, call.out, call.err, dot->text);
    if (Expected<void> fits = FitsDot(*dot); !fits) return fits;
    return WriteSvg(options, call.env, call.out, call.err, dot->text);
  }();
  if (!written) return std::move(written.error());
  return kQueryDone;
}

Expected<int> Rebuild(const Call& call) {
  const QueryOptions& options = call.options;
  const std::vector<Recompile> modules = ModulesToRecompile(*call.view, options.all);
  return Written(call, RebuildText(modules, options.why, options.files),
                 modules.empty() ? kQueryDone : kQueryNeedsRebuild);
}

// What diff reads of OLD and NEW when they are programs found now.
constexpr Needs kDiffNeeds{.shadowed = true, .sizes = true};

// diff: the two programs it compares are found (or read) by the command
// itself.
Expected<int> Diff(const Call& call) {
  bool warned = false;  // of an -indir that names no directory, told once
  const QueryOptions& options = call.options;
  const Expected<ProgramState> before =
      StateNamed(options, call.env, options.program, kDiffNeeds, call.err, warned);
  if (!before) return before.error();
  const Expected<ProgramState> after =
      StateNamed(options, call.env, options.newer, kDiffNeeds, call.err, warned);
  if (!after) return after.error();
  const ProgramDiff diff = DiffPrograms(*before, *after, options.order == DiffOrder::Name);
  return Written(call, options.json ? DiffJson(diff) : DiffText(diff));
}

// The commands: each one's name, what it makes (for "out of memory
// making ..."), what it needs of the search, and the function that answers
// it.
struct Tool {
  std::string_view name;
  Command command;
  std::string_view making;
  Needs needs;
  Expected<int> (*run)(const Call&);
};

constexpr Tool kTools[] = {
    {"order", Command::Order, "the initialisation order", {}, Shows<OrderOf>},
    {"objects", Command::Objects, "the list of object files", {}, Shows<ObjectsOf>},
    {"json",
     Command::Json,
     "the JSON document",
     {.shadowed = true, .sizes = true, .showsMissing = true},
     Shows<JsonOf>},
    {"graph", Command::Graph, "the import graph", {.showsMissing = true}, Graph},
    {"rebuild", Command::Rebuild, "the list of modules to recompile", {}, Rebuild},
    {"size", Command::Size, "the table of sizes", {.sizes = true}, Size},
    {"shadowed",
     Command::Shadowed,
     "the list of shadowed object files",
     {.shadowed = true},
     Shows<ShadowedOf>},
    {"why", Command::Why, "the import chains", {}, Why},
    {"report",
     Command::Report,
     "the report page",
     {.shadowed = true, .sizes = true, .showsMissing = true},
     Report},
    {"diff", Command::Diff, "the comparison", {.program = false}, Diff},
};

// A row for every command, in the order of Command.
static_assert(std::size(kTools) == static_cast<std::size_t>(Command::Diff) + 1);
static_assert([] {
  for (std::size_t at = 0; at < std::size(kTools); ++at) {
    if (kTools[at].command != static_cast<Command>(at)) return false;
  }
  return true;
}());

const Tool& ToolOf(Command command) { return kTools[static_cast<std::size_t>(command)]; }

// The answer of the tool for the program found: missing modules are told
// and fail the run unless the tool shows them itself.
Expected<int> Answer(const Tool& tool, const Call& call) {
  if (const auto missing = MissingModules(call.view->Found());
      !missing.empty() && !tool.needs.showsMissing)
    return EndingReported(ReportMissing, *call.search, missing);
  return tool.run(call);
}

Expected<int> Run(const QueryOptions& options, const platform::Environment& env, std::ostream& out,
                  std::ostream& err) {
  const Tool& tool = ToolOf(options.command);
  Call call{options, env, out, err};
  if (!tool.needs.program) return Making(tool.making, err, [&] { return tool.run(call); });
  bool warned = false;
  const Expected<Discovered> program =
      Discover(options, env, options.program, tool.needs, err, warned);
  if (!program) return program.error();
  return Making(tool.making, err, [&] {
    const ProgramView view(program->found);
    call.search = &program->search;
    call.view = &view;
    return Answer(tool, call);
  });
}

}  // namespace

std::optional<Command> CommandNamed(std::string_view word) {
  for (const Tool& tool : kTools) {
    if (tool.name == word) return tool.command;
  }
  return std::nullopt;
}

int RunQuery(const QueryOptions& options, const platform::Environment& env, std::ostream& out,
             std::ostream& err) {
  try {
    const Expected<int> status = Run(options, env, out, err);
    if (status) return *status;
    if (const Error& ending = status.error(); !ending.interrupted) err << ending.message;
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory making the object directories\n";
  }
  return kQueryFailed;
}

int FinalStatus(int status, std::ostream& err) {
  if (!platform::Interrupted()) return status;
  const int signal = platform::LastInterruptSignal();
  err << kProgram << "interrupted by " << platform::InterruptSignalName(signal) << '\n';
  return kQueryInterrupted + signal;
}

}  // namespace quarvel::query
