// The command line of quarvel-query:
//   quarvel-query COMMAND [OPTIONS] PROGRAM [OPTIONS]
// An option's value is the next word or follows "=" in the same word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/Expected.h"

namespace quarvel::query {

enum class Command { Order, Objects, Json, Graph, Rebuild, Size, Shadowed, Why, Report, Diff };

// diff: how the modules whose sizes changed are ordered.
enum class DiffOrder { Delta, Name };

struct QueryOptions {
  Command command = Command::Order;
  std::string program;  // as given: a path whose name part is the module; diff: OLD
  std::string inDir;    // -indir, empty when not given
  std::string outFile;  // -o, empty for standard output
  // graph
  bool svg = false;
  std::string around;  // --around: empty for the whole graph
  int depth = 1;
  bool allEdges = false;
  // rebuild, why
  bool all = false;
  bool why = false;
  bool files = false;  // rebuild: the object files to delete instead of the names
  // why: the module asked about, the word after PROGRAM
  std::string module;
  // size: the file of budgets, empty when not given
  std::string budget;
  // diff: NEW, the word after OLD; the order of the sizes, and JSON instead
  // of text
  std::string newer;
  DiffOrder order = DiffOrder::Delta;
  bool json = false;
  // report: the saved json document to show the changes since, empty when
  // not given
  std::string compare;
};

struct HelpRequest {};
struct VersionRequest {};

using ParsedArgs = std::variant<QueryOptions, HelpRequest, VersionRequest>;

// words: the arguments after the program name. --help (-h) or --version
// (-V) anywhere asks for that alone, the first of them that stands there.
// The error, naming no file, when the line is wrong: its message is the
// word at fault in single quotes, ": " and what is wrong with it ("'-x':
// not an option of json"), or what is wrong alone when no word is.
Expected<ParsedArgs> ParseQueryArgs(const std::vector<std::string>& words);

// The usage text that --help prints.
std::string_view QueryUsage();
// The version text that --version prints.
std::string_view QueryVersion();

}  // namespace quarvel::query
