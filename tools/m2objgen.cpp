// Writes the object files of compiled modules directly, without the
// assembler: relocatable ELF32 big-endian PowerPC files laid out as the GNU
// assembler lays out the sources that m2modgen writes (same sections, same
// symbol order, same code and relocations), so that programs of a hundred
// thousand modules can be made in seconds. Also writes whole synthetic
// programs for the benchmark and the scale tests. The writer of one object
// file is ModuleObject.cpp, which the unit tests link too.
//
// The command line is told by --help (kUsage below).
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ModuleDescription.h"
#include "ModuleObject.h"

namespace {

namespace fs = std::filesystem;

// The command line, as --help prints it; the options of one module come
// between kUsage and kProgramUsage.
constexpr std::string_view kUsage = R"(Usage: m2objgen module OUT NAME KEY [options]
       m2objgen program DIR --rts-key KEY [options]
       m2objgen --help

m2objgen module OUT NAME KEY [options]
  Writes one object file OUT for module NAME with own key KEY (twelve
  upper-case hexadecimal digits). The options are those of m2modgen:
)";

constexpr std::string_view kProgramUsage = R"(
m2objgen program DIR --rts-key KEY [options]
  Writes a synthetic program.
  --rts-key KEY    the key of the runtime SystemRTS (required)
  --shape mixed|chain|hub  the import graph (default mixed):
      mixed  module i imports 0 to 8 of the 100 modules before it, in
             random order, and SystemRTS; a quarter of the modules have
             an initialisation body only, a quarter both bodies (see
             --init-percent); each defines 36 to 44 procedures and
             references one to four procedures of its imports; the
             program module imports the modules that no other module
             imports
      chain  a spine in which every module imports the one before it
             (the import chain is as deep as the spine is long), and
             leaf modules that each spine module imports before or
             after its link; a leaf may import an earlier leaf
      hub    module Hub, imported by every other module; the program
             module imports every module
  --modules N      modules besides SystemRTS, the program module included
                   (default 1000)
  --program NAME   the program module's name (default Bench)
  --dirs 1|3       one object directory, or the module objects spread
                   over DIR/prog (the program's own), DIR/indir and
                   DIR/lib (the library); default 3
  --procs N        ordinary procedures per module (default 40; mixed
                   varies it by up to a tenth)
  --name-len L     module names padded to L characters
  --leaf-every K   chain: every K-th module is a leaf (default 4; 0: none)
  --cycles C       chain: C spine modules also import a spine module up
                   to five links above them, which closes a cycle
  --mismatch K     hub: every K-th client expects another key of Hub
  --init-percent P P percent of the modules have an initialisation
                   body, and half of those also a termination body
                   (default 50; with 100 the program has exactly N
                   initialisation bodies)
  --seed S         seed of the pseudo-random choices (default 1)
  The objects go to DIR/prog, DIR/indir and DIR/lib (SystemRTS.o is not
  written; put it into DIR/lib). DIR/program.txt holds the program
  module's name, DIR/order.txt the ModuleList that the recursive walk of
  the discovery gives from the roots SystemRTS and the program module (one
  name a line), DIR/run.txt the lines the linked program prints (the init
  lines in that order, then the term lines in reverse), DIR/summary.txt a
  few counts.
)";

// Ends the process with status 2 and never returns, so callers such as Make and main need no
// return statement after it.
[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "m2objgen: " << why << "\n";
  std::exit(2);
}

// The object file of m; a description the assembler would refuse ends the run.
std::vector<std::uint8_t> ObjectOf(const ModuleDescription& m) {
  ModuleObject object = WriteModuleObject(m);
  if (!object.fault.empty()) Fail(object.fault);
  // The move is spelled out because a member of a local object is not moved implicitly on return;
  // without it the whole file image would be copied.
  return std::move(object.bytes);
}

// Creates or replaces the file, whatever it held before.
void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing comes before the test because the stream buffers: a write that fails only when the
  // last bytes are flushed shows in the state of out after close.
  out.close();
  if (!out) Fail("cannot write " + path.string());
}

// Writes one newline-terminated line for each element; an empty list leaves an empty file, as for
// run.txt when no module has a body.
void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::trunc);
  for (const auto& line : lines) out << line << '\n';
  out.close();
  if (!out) Fail("cannot write " + path.string());
}

// ---------------------------------------------------------------------------
// Synthetic programs.

constexpr int kSystemRTS = -1;  // import of the runtime module

// One module of the synthetic program, which refers to others by their index in the generator's
// vector. The lists imports and expected run in parallel: expected[k] is the key that this module
// demands of imports[k], so the two must have equal length by the time SpecOf reads them.
struct Module {
  std::string name;
  std::string key;
  std::vector<int> imports;                // module indices, kSystemRTS
  std::vector<std::string> expected;       // key expected of each import
  std::vector<std::pair<int, int>> calls;  // (module, procedure)
  bool init = false;
  bool term = false;
  int procs = 0;
  int dir = 0;  // 0 program's own, 1 -indir, 2 library
};

// The settings of the program command with their defaults. rtsKey has no usable default: Program
// stops unless it is twelve characters long.
struct Options {
  std::string shape = "mixed";
  int modules = 1000;
  std::string program = "Bench";
  std::string rtsKey;
  int dirs = 3;
  int procs = 40;
  int nameLen = 0;
  int leafEvery = 4;
  int cycles = 0;
  int mismatch = 0;
  int initPercent = 50;
  unsigned seed = 1;
};

// Builds the module list from the options. All choices come from one random engine in a fixed
// sequence, so the same options and seed repeat the same program, and adding, dropping or
// reordering a draw changes everything drawn after it.
class Generator {
 public:
  explicit Generator(const Options& o) : o_(o), rng_(o.seed) {}

  std::vector<Module> Make() {
    // The last index is the program module and at least one other must exist. The test stands
    // before the resize, where a negative count would turn into a huge size.
    if (o_.modules < 2) Fail("--modules must be at least 2");
    mods_.resize(static_cast<std::size_t>(o_.modules));
    for (int i = 0; i < o_.modules; ++i) {
      Module& m = mods_[static_cast<std::size_t>(i)];
      // The program module takes its name as given, without the padding that NameOf applies.
      m.name = i == o_.modules - 1 ? o_.program : NameOf(i);
      // Every key is drawn in this first loop, before a shape is built, because Hub already asks
      // KeyOf for the keys of its imports.
      m.key = NewKey();
      m.procs = o_.procs;
      // With one directory the condition short-circuits and nothing is drawn, so the same seed
      // gives other keys and another graph with --dirs 1 than with --dirs 3.
      m.dir = o_.dirs == 1 || i == o_.modules - 1 ? 0 : static_cast<int>(Pick(3));
    }
    if (o_.shape == "mixed") {
      Mixed();
    } else if (o_.shape == "chain") {
      Chain();
    } else if (o_.shape == "hub") {
      Hub();
    } else {
      Fail("unknown shape " + o_.shape);
    }
    for (Module& m : mods_) {
      // An empty list means that the shape left the expectations open, and the true keys are
      // filled in. This runs after the shapes are complete, so it also covers the imports that
      // Chain appends for cycles; the clients in Hub have set their own lists and are passed over.
      if (m.expected.empty()) {
        for (const int imp : m.imports) m.expected.push_back(KeyOf(imp));
      }
    }
    // Moves the member out and leaves the generator without modules, so Make serves for one call
    // per generator.
    return std::move(mods_);
  }

 private:
  // A number from 0 to n - 1. n must not be 0, since the remainder would be undefined; callers
  // check for empty lists or add one first.
  std::uint32_t Pick(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  // Twelve upper-case hexadecimal digits from two 16-bit draws, the second printed twice: 0x0012
  // and 0xABCD give 0012ABCDABCD. The buffer has one more place for the terminating zero.
  std::string NewKey() {
    char text[13];
    const unsigned w0 = Pick(0x10000), w1 = Pick(0x10000);
    std::snprintf(text, sizeof text, "%04X%04X%04X", w0, w1, w1);
    return text;
  }
  std::string NameOf(int i) const {
    std::string name = (o_.shape == "hub" && i == 0) ? "Hub" : "M" + std::to_string(i);
    // Padding is an underscore and then letters from a onwards, repeating after z: M7 padded to 6
    // becomes M7_abc. A name that already has the length or more stays as it is.
    if (static_cast<int>(name.size()) < o_.nameLen) {
      name += '_';
      for (int c = 0; static_cast<int>(name.size()) < o_.nameLen; ++c) name += char('a' + c % 26);
    }
    return name;
  }
  std::string KeyOf(int imp) const {
    return imp == kSystemRTS ? o_.rtsKey : mods_[static_cast<std::size_t>(imp)].key;
  }
  Module& At(int i) { return mods_[static_cast<std::size_t>(i)]; }

  // SystemRTS at a random place of the imports list; bodies as described in
  // the header; calls of procedures of up to four imports.
  void Finish(Module& m, int maxCalls) {
    // The position ranges from 0 to the current size, so the runtime may come first, last or
    // between. The caller must have entered the other imports before, or they would not take part
    // in this choice.
    m.imports.insert(m.imports.begin() + Pick(static_cast<std::uint32_t>(m.imports.size()) + 1),
                     kSystemRTS);
    // One draw from 0 to 199 settles both bodies, so a module with a termination body also has an
    // initialisation body. With 50 percent, 0 to 49 gives both, 50 to 99 initialisation only and
    // 100 to 199 neither.
    const auto bodies = static_cast<int>(Pick(200));
    m.init = bodies < 2 * o_.initPercent;
    m.term = bodies < o_.initPercent;
    std::vector<int> callable;
    for (const int imp : m.imports) {
      // The runtime has no entry in mods_, and a module without procedures offers nothing to call;
      // leaving both out also keeps the later Pick from getting 0.
      if (imp != kSystemRTS && At(imp).procs > 0) callable.push_back(imp);
    }
    if (callable.empty() || maxCalls == 0) return;
    // Between 1 and maxCalls calls. Each is drawn independently, so the same procedure may be
    // called more than once.
    const int n = 1 + static_cast<int>(Pick(static_cast<std::uint32_t>(maxCalls)));
    for (int c = 0; c < n; ++c) {
      const int imp = callable[Pick(static_cast<std::uint32_t>(callable.size()))];
      m.calls.emplace_back(imp, static_cast<int>(Pick(static_cast<std::uint32_t>(At(imp).procs))));
    }
  }

  void Mixed() {
    const int last = o_.modules - 1;
    // With 40 procedures the spread is 4 and the counts run from 36 to 44. Below 10 the spread
    // would be 0, so it is raised to 1.
    const int spread = std::max(1, o_.procs / 10);
    std::vector<bool> imported(static_cast<std::size_t>(o_.modules), false);
    for (int i = 0; i < last; ++i) {
      Module& m = At(i);
      // The count must be final before any later module imports this one, because Finish picks
      // procedure numbers below it.
      m.procs =
          o_.procs - spread + static_cast<int>(Pick(2 * static_cast<std::uint32_t>(spread) + 1));
      const int window = std::min(i, 100);
      // The number of distinct imports cannot exceed the modules available, or the loop below
      // would never end. Module 3 has a window of 3, so a draw of 8 is cut to 3.
      const int count = std::min(window, static_cast<int>(Pick(9)));
      while (static_cast<int>(m.imports.size()) < count) {
        // Reaches back from the module just before: for i = 250 the window is 100 and the result
        // lies between 150 and 249. Imports thus point to lower indices only, and the graph has no
        // cycles.
        const int imp = i - 1 - static_cast<int>(Pick(static_cast<std::uint32_t>(window)));
        if (std::find(m.imports.begin(), m.imports.end(), imp) != m.imports.end()) continue;
        m.imports.push_back(imp);
        imported[static_cast<std::size_t>(imp)] = true;
      }
      Finish(m, 4);
    }
    Module& p = At(last);
    // Taking up every module that nobody imported makes the whole program reachable from the
    // program module, directly or through a higher-numbered importer.
    for (int i = 0; i < last; ++i) {
      if (!imported[static_cast<std::size_t>(i)]) p.imports.push_back(i);
    }
    std::shuffle(p.imports.begin(), p.imports.end(), rng_);
    Finish(p, 4);
  }

  void Chain() {
    const int last = o_.modules - 1;
    // With leafEvery 4 the leaves are 3, 7, 11 and so on. The last module is never a leaf, so it
    // ends the spine and collects any leaves still waiting.
    auto isLeaf = [&](int i) {
      return o_.leafEvery > 0 && i != last && i % o_.leafEvery == o_.leafEvery - 1;
    };
    int prevSpine = -1;
    int prevLeaf = -1;
    std::vector<int> pendingLeaves;
    std::vector<int> spine;
    for (int i = 0; i <= last; ++i) {
      Module& m = At(i);
      if (isLeaf(i)) {
        if (prevLeaf >= 0 && Pick(2) == 0) m.imports.push_back(prevLeaf);
        prevLeaf = i;
        // A leaf waits here until the next spine module imports it; without that nothing would be
        // sure to reach it.
        pendingLeaves.push_back(i);
      } else {
        if (prevSpine >= 0) m.imports.push_back(prevSpine);
        for (const int leaf : pendingLeaves) {
          // Each leaf lands at a random place in the list, before or after the spine link, which
          // varies the point at which the walk descends the spine.
          m.imports.insert(
              m.imports.begin() + Pick(static_cast<std::uint32_t>(m.imports.size()) + 1), leaf);
        }
        pendingLeaves.clear();
        prevSpine = i;
        spine.push_back(i);
      }
      Finish(m, 1);
    }
    // Cycles: a spine module imports one a few links above it.
    for (int c = 0; c < o_.cycles && spine.size() > 6; ++c) {
      const std::size_t at = Pick(static_cast<std::uint32_t>(spine.size() - 6));
      const int above = spine[at + 1 + Pick(5)];
      At(spine[at]).imports.push_back(above);
    }
  }

  void Hub() {
    const int last = o_.modules - 1;
    for (int i = 1; i < last; ++i) {
      Module& m = At(i);
      m.imports.push_back(0);
      // Must precede the loop below, since it inserts the runtime into imports and expected has to
      // match the final order.
      Finish(m, 1);
      for (const int imp : m.imports) {
        // With mismatch 3, clients 3, 6, 9 and so on expect a fresh key instead of Hub's. The
        // program module is outside this loop and expects the true keys.
        const bool wrong = imp == 0 && o_.mismatch > 0 && i % o_.mismatch == 0;
        m.expected.push_back(wrong ? NewKey() : KeyOf(imp));
      }
    }
    Finish(At(0), 0);
    Module& p = At(last);
    for (int i = 0; i < last; ++i) p.imports.push_back(i);
    Finish(p, 1);
  }

  // Held by reference, so the options must outlive the generator.
  const Options& o_;
  std::mt19937 rng_;
  std::vector<Module> mods_;
};

// Turns indices into the symbol names that the object writer takes: NAME$KEY for an import, with
// the expected key rather than the actual one, and NAME$ProcN for a call. It only reads the
// modules, so the writer threads can share them.
ModuleDescription SpecOf(const std::vector<Module>& mods, const Module& m) {
  ModuleDescription s;
  s.name = m.name;
  s.key = m.key;
  for (std::size_t k = 0; k < m.imports.size(); ++k) {
    const int imp = m.imports[k];
    s.imports.push_back(
        (imp == kSystemRTS ? std::string("SystemRTS") : mods[static_cast<std::size_t>(imp)].name) +
        "$" + m.expected[k]);
  }
  s.init = m.init;
  s.term = m.term;
  s.procs = m.procs;
  for (const auto& [imp, proc] : m.calls) {
    s.calls.push_back(mods[static_cast<std::size_t>(imp)].name + "$Proc" + std::to_string(proc));
  }
  return s;
}

// The discovery walk, literally recursive: catalogued modules
// keep their place, a module being entered closes a cycle, a new module is
// appended after all its imports. SystemRTS (which imports nothing) is the
// first root, the program module the second.
struct Walk {
  const std::vector<Module>& mods;
  std::vector<int> state;  // 0 unmet, 1 entered, 2 catalogued
  std::vector<int> order;
  std::size_t cycles = 0;
  std::size_t depth = 0;
  std::size_t maxDepth = 0;

  void Get(int i) {
    int& s = state[static_cast<std::size_t>(i)];
    if (s == 2) return;
    if (s == 1) {
      // Counts the imports that lead back to a module still being entered, not the distinct
      // cycles.
      ++cycles;
      return;
    }
    s = 1;
    // Depth counts modules on the current path: if M2 imports M1 and M1 imports M0, entering at M2
    // gives depth 3 and the order M0, M1, M2.
    maxDepth = std::max(maxDepth, ++depth);
    for (const int imp : mods[static_cast<std::size_t>(i)].imports) {
      // The runtime has no index in state; Program puts its name at the head of the order instead.
      if (imp != kSystemRTS) Get(imp);
    }
    --depth;
    state[static_cast<std::size_t>(i)] = 2;
    order.push_back(i);
  }
};

// Runs the walk on a thread with a stack large enough for any depth.
Walk RunWalk(const std::vector<Module>& mods) {
  Walk walk{mods, std::vector<int>(mods.size(), 0), {}};
  walk.order.reserve(mods.size());
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A module is entered at most once, so the recursion is at most as deep as there are modules,
  // and each frame of Get has a budget of 256 bytes. A million modules get about 256 MB. Larger
  // locals in Get call for a larger factor.
  pthread_attr_setstacksize(&attr, 64 * 1024 + mods.size() * 256);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    auto* w = static_cast<Walk*>(arg);
    // The walk starts at the last module, which is the program module.
    w->Get(static_cast<int>(w->mods.size()) - 1);
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &walk) != 0) Fail("cannot start the walk");
  // Joining before the return is what makes the results complete and keeps walk alive while the
  // thread uses it.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return walk;
}

int Program(const fs::path& dir, const Options& o) {
  if (o.rtsKey.size() != 12) Fail("--rts-key KEY (12 hex digits) is required");
  const std::vector<Module> mods = Generator(o).Make();
  const std::array<fs::path, 3> dirs{dir / "prog", dir / "indir", dir / "lib"};
  // All three directories are made even with --dirs 1, when only the first receives objects.
  for (const auto& d : dirs) fs::create_directories(d);
  std::size_t inits = 0, terms = 0, imports = 0;
  for (const Module& m : mods) {
    inits += m.init;
    terms += m.term;
    imports += m.imports.size();
  }
  // The object files are written by as many threads as there are cores, each
  // taking every n-th module: a program of a million modules is mostly the
  // making of its files.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // One counter per thread, sized before the threads start, so that no lock is needed and no
  // element moves while in use.
  std::vector<std::size_t> written(threads, 0);
  {
    // The inner block matters: the jthread destructors join at its end, so every file is written
    // and every counter final before the sum is taken.
    std::vector<std::jthread> writers;
    for (unsigned t = 0; t < threads; ++t) {
      // t is captured by value because the loop goes on changing it; everything else captured by
      // reference outlives the threads.
      writers.emplace_back([&, t] {
        // With 4 threads, thread 1 writes modules 1, 5, 9 and so on, so no module is written
        // twice.
        for (std::size_t i = t; i < mods.size(); i += threads) {
          const Module& m = mods[i];
          const auto object = ObjectOf(SpecOf(mods, m));
          written[t] += object.size();
          WriteFile(dirs[static_cast<std::size_t>(m.dir)] / (m.name + ".o"), object);
        }
      });
    }
  }
  const std::size_t bytes = std::accumulate(written.begin(), written.end(), std::size_t{0});
  const Walk walk = RunWalk(mods);
  std::vector<std::string> order{"SystemRTS"};
  std::vector<std::string> run;
  for (const int i : walk.order) {
    const Module& m = mods[static_cast<std::size_t>(i)];
    order.push_back(m.name);
    if (m.init) run.push_back("init " + m.name);
  }
  // Termination lines run from the last module in the order back to the first, so a module ends
  // before those it imports, cycles apart.
  for (auto it = walk.order.rbegin(); it != walk.order.rend(); ++it) {
    const Module& m = mods[static_cast<std::size_t>(*it)];
    if (m.term) run.push_back("term " + m.name);
  }
  WriteLines(dir / "program.txt", {o.program});
  WriteLines(dir / "order.txt", order);
  WriteLines(dir / "run.txt", run);
  WriteLines(
      dir / "summary.txt",
      {"modules " + std::to_string(mods.size()), "reached " + std::to_string(walk.order.size()),
       "depth " + std::to_string(walk.maxDepth), "cycles " + std::to_string(walk.cycles),
       "imports " + std::to_string(imports), "init " + std::to_string(inits),
       "term " + std::to_string(terms), "bytes " + std::to_string(bytes)});
  return 0;
}

// ---------------------------------------------------------------------------
// Command line.

int ModuleCommand(int argc, char** argv) {
  if (argc < 5) Fail("usage: m2objgen module OUT NAME KEY [options]");
  ModuleDescription m;
  const fs::path out = argv[2];
  m.name = argv[3];
  m.key = argv[4];
  // Both pointers are equal when no options follow KEY, which gives an empty list.
  const std::vector<std::string> options(argv + 5, argv + argc);
  if (const std::string why = ParseModuleOptions(options, m); !why.empty()) Fail(why);
  WriteFile(out, ObjectOf(m));
  return 0;
}

int ProgramCommand(int argc, char** argv) {
  if (argc < 3) Fail("usage: m2objgen program DIR --rts-key KEY [options]");
  Options o;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument and advances i, so the loop does not read the value as an option. It
    // must be called once per option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(std::string(arg) + " needs a value");
      return argv[++i];
    };
    // atoi yields 0 for text that does not start with a number; for --modules, Make then refuses
    // it.
    auto number = [&]() { return std::atoi(value().c_str()); };
    if (arg == "--shape") {
      o.shape = value();
    } else if (arg == "--modules") {
      o.modules = number();
    } else if (arg == "--program") {
      o.program = value();
    } else if (arg == "--rts-key") {
      o.rtsKey = value();
    } else if (arg == "--dirs") {
      o.dirs = number();
      if (o.dirs != 1 && o.dirs != 3) Fail("--dirs is 1 or 3");
    } else if (arg == "--procs") {
      o.procs = number();
    } else if (arg == "--name-len") {
      o.nameLen = number();
    } else if (arg == "--leaf-every") {
      o.leafEvery = number();
    } else if (arg == "--cycles") {
      o.cycles = number();
    } else if (arg == "--mismatch") {
      o.mismatch = number();
    } else if (arg == "--init-percent") {
      o.initPercent = number();
      if (o.initPercent < 0 || o.initPercent > 100) Fail("--init-percent is 0 to 100");
    } else if (arg == "--seed") {
      o.seed = static_cast<unsigned>(number());
    } else {
      Fail("unknown option " + std::string(arg));
    }
  }
  return Program(argv[2], o);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::cout << kUsage << kModuleOptionsUsage << kProgramUsage;
    return 0;
  }
  if (command == "module") return ModuleCommand(argc, argv);
  if (command == "program") return ProgramCommand(argc, argv);
  Fail(
      "usage: m2objgen module OUT NAME KEY [options] | m2objgen program DIR [options]\n"
      "Run 'm2objgen --help' for the options.");
}
