/*
 * Turns the words of a command line into options, or into the one error that says which word is
 * wrong. A request for help or the version is looked for before anything else; then the first word
 * picks the command, and the parser walks the rest once, left to right, storing options and
 * operands as it meets them. What depends on the whole line, such as a missing operand, is checked
 * after that walk, because options may stand before or after the operands. The first refusal ends
 * the parse, and nothing read so far is returned.
 */
#include "query/QueryArgs.h"

#include <charconv>

#include "query/QueryRun.h"

#ifndef QUARVEL_VERSION
#error "QUARVEL_VERSION is set by the build"
#endif

namespace quarvel::query {
namespace {

// The refusal of the line for word ("" when it is for no word).
Error Refused(std::string_view word, std::string problem) {
  // The error's file stays empty in both forms, since the command line is no file.
  if (word.empty()) return Error{{}, std::move(problem)};
  return Error{{}, "'" + std::string(word) + "': " + problem};
}

// The whole text must be one decimal number that fits an int. "3x" is refused because the
// conversion stops before the end, "99999999999" because it overflows, and "+3" or " 3" because
// from_chars skips neither a plus sign nor white space.
std::optional<int> Depth(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Reads the words after COMMAND into options.
class Parser {
 public:
  // Keeps references only, so words and options must outlive the parser; options is filled in
  // place.
  Parser(const std::vector<std::string>& words, QueryOptions& options)
      : words_(words), options_(options) {}

  // Needs at least one word: words_[0], the command, is read for the messages without a check
  // here.
  Expected<void> Run() {
    // The position is a member rather than a local so that Value can step over the word it takes
    // as an option's value.
    for (at_ = 1; at_ < words_.size(); ++at_) {
      const std::string& word = words_[at_];
      // An empty word counts as an operand; the size test also guards word[0].
      if (!word.empty() && word[0] == '-') {
        if (Expected<void> taken = Option(word); !taken) return taken;
      } else if (Expected<void> taken = Operand(word); !taken) {
        return taken;
      }
    }
    // Empty means not given in these checks. The refusals name the command, as there is no word at
    // fault to quote.
    if (options_.program.empty()) return Refused(words_[0], "no program module given");
    if (options_.command == Command::Why && options_.module.empty())
      return Refused(words_[0], "no module given, the one to tell the imports that bring in");
    if (options_.command == Command::Diff && options_.newer.empty())
      return Refused(words_[0], "no NEW given, the document or program to compare OLD with");
    // Tests the word kept from --depth and not the number: the default depth is 1, so "--depth 1"
    // could not be told from no --depth at all.
    if (!depthWord_.empty() && options_.around.empty())
      return Refused(depthWord_, "needs --around NAME, the module it counts imports from");
    return {};
  }

 private:
  Expected<void> Option(const std::string& word) {
    // Only the first "=" splits the word, so "-o=a=b" gives the name "-o" and the value "a=b".
    // Without one, substr takes the whole word as the name.
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    std::optional<std::string> inlineValue;
    if (equals != std::string::npos) inlineValue = word.substr(equals + 1);
    const Command command = options_.command;
    // Tests whether there is an "=" part, not whether it is empty, so "--svg=" is refused as well
    // as "--svg=yes".
    const auto isSwitch = [&](bool& flag) -> Expected<void> {
      if (inlineValue) return Refused(word, "takes no value");
      flag = true;
      return {};
    };
    // Taken for every command. A value already stored marks a repeat, which works because Value
    // never accepts an empty one.
    if (name == "-indir" || name == "-o") {
      std::string& value = name == "-o" ? options_.outFile : options_.inDir;
      if (!value.empty()) return Refused(word, "is given a second time");
      return Value(word, inlineValue, value);
    }
    // From here on options belong to commands. One given to another command matches no branch and
    // reaches the last line: "size --svg" ends with "'--svg': not an option of size".
    if (command == Command::Graph) {
      if (name == "--svg") return isSwitch(options_.svg);
      if (name == "--all-edges") return isSwitch(options_.allEdges);
      if (name == "--around") return Value(word, inlineValue, options_.around);
      if (name == "--depth") {
        std::string text;
        if (Expected<void> given = Value(word, inlineValue, text); !given) return given;
        const auto depth = Depth(text);
        // Quotes the value and not the option, so "--depth=x" is reported as 'x'.
        if (!depth) return Refused(text, "--depth needs a whole number of 0 or more");
        options_.depth = *depth;
        depthWord_ = word;
        return {};
      }
    }
    if (command == Command::Rebuild || command == Command::Why) {
      if (name == "--all") return isSwitch(options_.all);
    }
    if (command == Command::Rebuild) {
      if (name == "--why") return isSwitch(options_.why);
      if (name == "--files") return isSwitch(options_.files);
    }
    if (command == Command::Size && name == "--budget")
      return Value(word, inlineValue, options_.budget);
    if (command == Command::Report && name == "--compare") {
      if (!options_.compare.empty()) return Refused(word, "is given a second time");
      return Value(word, inlineValue, options_.compare);
    }
    if (command == Command::Diff) {
      if (name == "--json") return isSwitch(options_.json);
      if (name == "--sort") {
        std::string order;
        if (Expected<void> given = Value(word, inlineValue, order); !given) return given;
        if (order != "delta" && order != "name") return Refused(order, "--sort is delta or name");
        // Delta is stored too, though it is the default, so that the last of several --sort
        // options decides.
        options_.order = order == "name" ? DiffOrder::Name : DiffOrder::Delta;
        return {};
      }
    }
    return Refused(word, "not an option of " + words_[0]);
  }

  // The value of an option: after "=" or the next word.
  Expected<void> Value(const std::string& word, const std::optional<std::string>& inlineValue,
                       std::string& value) {
    if (inlineValue) {
      value = *inlineValue;
    } else if (at_ + 1 < words_.size()) {
      // The next word is taken whatever it looks like, even with a leading "-": "--depth -1" gets
      // as far as Depth, which refuses it. Moving at_ keeps Run from reading the word again.
      value = words_[++at_];
    } else {
      return Refused(word, "needs a value");
    }
    // Catches "-o=" as well as an empty next word; callers rely on a stored value not being empty.
    if (value.empty()) return Refused(word, "needs a value");
    return {};
  }

  // A word that is no option: the program, for why the module after it and
  // for diff NEW after OLD.
  Expected<void> Operand(const std::string& word) {
    // The first empty field takes the word, so the order of the tests is the order of the
    // operands: in "diff a b c", a becomes program, b becomes newer and c is refused.
    if (options_.program.empty()) {
      options_.program = word;
    } else if (options_.command == Command::Why && options_.module.empty()) {
      options_.module = word;
    } else if (options_.command == Command::Why) {
      return Refused(word, "a second module (why tells of one at a time)");
    } else if (options_.command == Command::Diff && options_.newer.empty()) {
      options_.newer = word;
    } else if (options_.command == Command::Diff) {
      return Refused(word, "a third program (diff compares OLD with NEW)");
    } else {
      return Refused(word, "a second program module (one is linked at a time)");
    }
    return {};
  }

  const std::vector<std::string>& words_;
  QueryOptions& options_;
  // Index in words_ of the word being read, moved by Run and Value.
  std::size_t at_ = 1;
  std::string depthWord_;  // --depth as given, empty when not given
};

}  // namespace

Expected<ParsedArgs> ParseQueryArgs(const std::vector<std::string>& words) {
  // Looks at each word before any is checked, so help is given even on a line that is otherwise
  // wrong, and also where the word stands as a value, as in "json -o --help".
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") return ParsedArgs(HelpRequest{});
    if (word == "--version" || word == "-V") return ParsedArgs(VersionRequest{});
  }
  // Must come before words[0] is read, here and in the parser.
  if (words.empty()) return Refused("", "no command given");
  QueryOptions options;
  // The command has to be the first word: an option put before it is refused as "not a command".
  const auto command = CommandNamed(words[0]);
  if (!command) return Refused(words[0], "not a command");
  options.command = *command;
  if (Expected<void> read = Parser(words, options).Run(); !read) return std::move(read.error());
  return ParsedArgs(std::move(options));
}

std::string_view QueryVersion() {
  // The macro must expand to a string literal, which the compiler joins with its neighbours; the
  // view therefore stays valid for the whole run.
  return "quarvel-query " QUARVEL_VERSION
         ", what quarvel finds of a Modula-2 program, built for this host\n";
}

std::string_view QueryUsage() {
  // Kept by hand beside the parser: an option or default changed there has to be changed here too.
  // The text starts right after the parenthesis, so no blank line is printed first.
  return R"(Usage: quarvel-query COMMAND [OPTIONS] PROGRAM [OPTIONS]

Finds the modules of the program PROGRAM as quarvel does and tells what it
found. It writes no startup source and no link script and runs no tool.

Commands:
  order      the initialisation order: NAME<TAB>FILE<TAB>FLAGS a line,
             FLAGS being init, term, init,term or -
  objects    the object files the link reads, in link-script order
  json       the whole catalogue as one JSON document
  graph      the import graph in Graphviz DOT
  rebuild    what to recompile, imports first, so that the next link has
             no key mismatch; exit status 1 when something needs it
  why PROGRAM MODULE
             the shortest chain of imports from the program module to
             MODULE, names joined by " -> "
  size       what each module costs: NAME<TAB>TEXT<TAB>DATA<TAB>BSS<TAB>
             RETAINED a line, the largest retained first, then (total)
  diff OLD NEW
             what changed from OLD to NEW, each a saved json document or a
             program: modules added and removed, sizes, keys, mismatches,
             cycles, missing and shadowed files, and the (total)
  shadowed   object files that a module's object hides in later
             directories: NAME<TAB>USED<TAB>SHADOWED... a line
  report     one HTML page that a browser opens from the file, without
             network: the totals, a table of the modules, a treemap of
             what each retains, each module's imports, importers and why
             chain, the stale imports and what to rebuild (use -o FILE.html)

Options:
  -indir DIR     one more object directory, searched after the program's own
  -o FILE        write to FILE (replaced in one step) instead of standard output
  --svg          graph: render through Graphviz dot as SVG
  --all-edges    graph: draw every import of a module that more than half
                 of the modules import, too
  --around NAME  graph: only NAME, what it imports and what imports it
  --depth N      graph, with --around: how many imports away from NAME
                 (default 1)
  --all          rebuild: also every module that imports one to recompile
                 why: a shortest chain through each importer of MODULE,
                 the shortest first
  --why          rebuild: give the reason after a TAB
  --files        rebuild: the object files to delete, one a line
  --budget FILE  size: check the budgets of FILE, lines NAME BYTES (a
                 module's retained bytes, or (total)); exit status 1 and a
                 line each on standard error for those over
  --sort ORDER   diff: sizes by delta (the largest first, the default) or
                 by name
  --json         diff: one JSON document instead of the text
  --compare OLD  report: add a view of what changed since OLD, a saved json
                 document: diff's table and the treemap coloured by growth
  --help, -h     this text
  --version, -V  the version of this build

Object files are looked for as quarvel looks for them: in the program's own
directory, -indir, the library directory (QUARVEL_M2LIB, by default
lib/m2lv3/ beside quarvel's bin/), and the current directory.

Exit status: 0 done (rebuild: nothing to recompile; diff: whether or not
anything changed), 1 rebuild: something to recompile, size --budget: a
budget exceeded, 2 a bad command line, a missing or malformed object file,
a bad document or budget file, or an output that could not be written.
)";
}

}  // namespace quarvel::query
