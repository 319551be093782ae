/*
 * Compares two states of a program and writes the result as lines of text or as one JSON document.
 * DiffPrograms matches modules by name, sorts them into added, removed and changed, and collects
 * the changed keys and, through TurnoverOf, the problems that are new or gone. The ProgramDiff it
 * returns holds copies, so DiffText and DiffJson need nothing of the two states. Both writers go
 * through kFigures, which fixes the names and the order of the figures in either output.
 */
#include "query/ProgramDiff.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "query/Costs.h"
#include "query/JsonDocument.h"
#include "query/ModuleFacts.h"

namespace quarvel::query {
namespace {

// The figures of a module's costs that the diff tells, in its order.
struct Figure {
  std::string_view name;
  // A plain function pointer: the lambdas of kFigures capture nothing, so they convert to it and
  // the table can be constexpr.
  std::uint64_t (*of)(const Costed&);
};

constexpr Figure kFigures[] = {
    {"retained", [](const Costed& c) { return c.retained; }},
    {"text", [](const Costed& c) { return c.sizes.text; }},
    {"data", [](const Costed& c) { return c.sizes.data; }},
    {"bss", [](const Costed& c) { return c.sizes.bss; }},
};

// The subtraction wraps as unsigned and the cast reads it as signed: 1000 to 800 gives 2^64 - 200,
// which is -200. The sign is right as long as the difference fits an int64.
std::int64_t Delta(std::uint64_t before, std::uint64_t after) {
  return static_cast<std::int64_t>(after - before);
}

// Negated as unsigned, since the smallest int64 has no positive counterpart and negating it as
// signed would overflow.
std::uint64_t Magnitude(std::int64_t delta) {
  return delta < 0 ? 0 - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);
}

std::string SignedGrouped(std::int64_t delta) {
  if (delta == 0) return "0";
  return (delta < 0 ? "-" : "+") + Grouped(Magnitude(delta));
}

Costed CostedOf(const ModuleState& module) { return {module.file, module.sizes, module.retained}; }

// The file is not compared: a module whose object only moved to another path is not told as
// changed.
bool SameCosts(const Costed& a, const Costed& b) {
  return a.retained == b.retained && a.sizes.text == b.sizes.text && a.sizes.data == b.sizes.data &&
         a.sizes.bss == b.sizes.bss;
}

Costed TotalOf(const ProgramState& state) {
  Costed total;
  for (const ModuleState& module : state.modules) total.sizes += module.sizes;
  // Not the sum of the modules' retained sizes, which would count a byte again for each further
  // module that retains it.
  total.retained = total.sizes.Total();
  return total;
}

void Order(std::vector<ModuleChange>& modules, bool byName) {
  const auto retained = [](const ModuleChange& m) {
    return Magnitude(Delta(m.before.retained, m.after.retained));
  };
  const auto own = [](const ModuleChange& m) {
    return Magnitude(Delta(m.before.sizes.Total(), m.after.sizes.Total()));
  };
  std::sort(modules.begin(), modules.end(), [&](const ModuleChange& a, const ModuleChange& b) {
    if (byName) return a.name < b.name;
    // a and b change sides in the first two fields but not in the name, so larger changes come
    // first and equal ones go by name. Magnitudes are compared: -500 stands before +200.
    return std::make_tuple(retained(b), own(b), std::string_view(a.name)) <
           std::make_tuple(retained(a), own(a), std::string_view(b.name));
  });
}

// The items of after that before lacks, and the other way round; same
// tells whether two are the one item.
template <typename Item, typename Key>
Turnover<Item> TurnoverOf(const std::vector<Item>& before, const std::vector<Item>& after,
                          Key key) {
  Turnover<Item> turnover;
  // The call inside decltype is never run, so before may be empty.
  std::set<decltype(key(before.front()))> keysBefore, keysAfter;
  for (const Item& item : before) keysBefore.insert(key(item));
  for (const Item& item : after) keysAfter.insert(key(item));
  // Walking the lists, not the sets, keeps each list's own order in the result.
  for (const Item& item : after) {
    if (!keysBefore.contains(key(item))) turnover.added.push_back(item);
  }
  for (const Item& item : before) {
    if (!keysAfter.contains(key(item))) turnover.gone.push_back(item);
  }
  return turnover;
}

std::vector<Shadowing> ShadowingOf(const ProgramState& state) {
  std::vector<Shadowing> shadowing;
  for (const ModuleState& module : state.modules) {
    // One entry a hidden file, so that TurnoverOf can match the files of one module one by one.
    for (const std::string& file : module.shadowed)
      shadowing.push_back({module.name, module.file, file});
  }
  return shadowing;
}

}  // namespace

ProgramDiff DiffPrograms(const ProgramState& before, const ProgramState& after, bool byName) {
  ProgramDiff diff;
  diff.before = before.program;
  diff.after = after.program;
  diff.beforeFormat = before.format;
  diff.afterFormat = after.format;
  // One state without sizes is enough to drop the comparison; against its missing figures, modules
  // would seem changed that are not.
  diff.sizes = before.hasSizes && after.hasSizes;
  // The keys view the names inside before.modules, which stays as it is throughout. Of two modules
  // with one name, emplace would keep the first, which is why ReadProgramDocument refuses such
  // documents.
  std::unordered_map<std::string_view, const ModuleState*> old;
  old.reserve(before.modules.size());
  for (const ModuleState& module : before.modules) old.emplace(module.name, &module);
  std::unordered_set<std::string_view> kept;
  kept.reserve(after.modules.size());
  for (const ModuleState& module : after.modules) {
    const auto found = old.find(module.name);
    if (found == old.end()) {
      diff.modules.push_back({module.name, ModuleChange::Kind::Added, {}, CostedOf(module)});
      continue;
    }
    kept.insert(module.name);
    const ModuleState& was = *found->second;
    if (diff.sizes && !SameCosts(CostedOf(was), CostedOf(module)))
      diff.modules.push_back(
          {module.name, ModuleChange::Kind::Changed, CostedOf(was), CostedOf(module)});
    // Outside the test for sizes, so a changed key is told for documents of any format. The
    // importers are filled in further down.
    if (was.key != module.key) diff.keys.push_back({module.name, was.key, module.key, {}});
  }
  // Names found in both states are in kept by now, so what is not there was removed.
  for (const ModuleState& module : before.modules) {
    if (!kept.contains(module.name))
      diff.modules.push_back({module.name, ModuleChange::Kind::Removed, CostedOf(module), {}});
  }
  Order(diff.modules, byName);
  diff.total = {std::string(kTotalName), ModuleChange::Kind::Changed, TotalOf(before),
                TotalOf(after)};
  for (KeyChange& change : diff.keys) {
    for (const StaleImport& stale : after.mismatches) {
      // An importer counts only when its mismatch is against the new key, not against some other
      // key of a module with that name.
      if (stale.module == change.module && stale.key == change.after)
        change.disagreeing.push_back(stale.importer);
    }
  }
  // The keys are no part of what makes two mismatches the same: an importer that stays stale
  // against one module while the keys move is neither new nor gone.
  diff.mismatches = TurnoverOf(before.mismatches, after.mismatches, [](const StaleImport& s) {
    return std::make_pair(s.importer, s.module);
  });
  diff.cycles = TurnoverOf(before.cycles, after.cycles, [](const CycleImport& c) {
    return std::make_pair(c.importer, c.module);
  });
  // By name alone: a module that stays missing is not told when only its importers change.
  diff.missing =
      TurnoverOf(before.missing, after.missing, [](const MissingModule& m) { return m.name; });
  // The module's own object is left out, so a file that stays hidden is not told again when the
  // object hiding it has another path.
  diff.shadowed = TurnoverOf(ShadowingOf(before), ShadowingOf(after), [](const Shadowing& s) {
    return std::make_pair(s.module, s.shadowed);
  });
  return diff;
}

namespace {

// "retained 1,000 -> 349,443 (+348,443), text 800 -> 349,000 (+348,200)":
// the figures that changed, all of them with every.
std::string FiguresChanged(const Costed& before, const Costed& after, bool every) {
  std::string text;
  for (const Figure& figure : kFigures) {
    const std::uint64_t was = figure.of(before), is = figure.of(after);
    // Retained is told even when it did not change, so the line is never empty: retained 10 to 10
    // and text 5 to 6 give "retained 10 -> 10 (0), text 5 -> 6 (+1)".
    if (was == is && !(every || figure.name == "retained")) continue;
    text += (text.empty() ? "" : ", ") + std::string(figure.name) + " " + Grouped(was) + " -> " +
            Grouped(is) + " (" + SignedGrouped(Delta(was, is)) + ")";
  }
  return text;
}

// "retained 310,000, text 300,000, data 10,000, bss 0".
std::string Figures(const Costed& costs) {
  std::string text;
  for (const Figure& figure : kFigures)
    text += (text.empty() ? "" : ", ") + std::string(figure.name) + " " + Grouped(figure.of(costs));
  return text;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// New items all come before gone ones; line words one item, without the line break.
template <typename Item, typename Line>
void Lines(std::string& text, std::string_view what, const Turnover<Item>& turnover, Line line) {
  for (const Item& item : turnover.added)
    text += "new " + std::string(what) + ": " + line(item) + "\n";
  for (const Item& item : turnover.gone)
    text += "gone " + std::string(what) + ": " + line(item) + "\n";
}

}  // namespace

std::string DiffText(const ProgramDiff& diff) {
  std::string text;
  for (const ModuleChange& m : diff.modules) {
    switch (m.kind) {
      case ModuleChange::Kind::Added:
        text += "added " + m.name + " (" + m.after.file + ")" +
                (diff.sizes ? ": " + Figures(m.after) : "") + "\n";
        break;
      case ModuleChange::Kind::Removed:
        text += "removed " + m.name + " (" + m.before.file + ")" +
                (diff.sizes ? ": " + Figures(m.before) : "") + "\n";
        break;
      // Needs no test of diff.sizes: DiffPrograms makes changed modules only when both states have
      // sizes.
      case ModuleChange::Kind::Changed:
        text += m.name + ": " + FiguresChanged(m.before, m.after, false) + "\n";
        break;
    }
  }
  if (diff.sizes) {
    text +=
        diff.total.name + ": " + FiguresChanged(diff.total.before, diff.total.after, true) + "\n";
  } else {
    // ReadProgramDocument grants sizes from format 3 on, so the lower of the two formats is one
    // without them: 2 and 4 name 2.
    const std::uint64_t format = std::min(diff.beforeFormat, diff.afterFormat);
    text += diff.total.name + ": no sizes to compare, a document of format " +
            std::to_string(format) + " holds none\n";
  }
  for (const KeyChange& key : diff.keys) {
    text += "key " + key.module + ": " + key.before + " -> " + key.after +
            (key.disagreeing.empty() ? ", every importer agrees"
                                     : ", now stale in " + Joined(key.disagreeing)) +
            "\n";
  }
  Lines(text, "mismatch", diff.mismatches, [](const StaleImport& s) {
    return s.importer + " expects " + s.module + " " + s.expected + ", which is " + s.key;
  });
  Lines(text, "cycle", diff.cycles,
        [](const CycleImport& c) { return c.importer + " imports " + c.module; });
  Lines(text, "missing", diff.missing, [](const MissingModule& m) {
    return m.name + (m.importers.empty() ? "" : " (imported by " + Joined(m.importers) + ")");
  });
  Lines(text, "shadowed", diff.shadowed,
        [](const Shadowing& s) { return s.used + " hides " + s.shadowed; });
  return text;
}

namespace {

using Json = nlohmann::ordered_json;

// ordered_json keeps members as they are set: the file first, then the order of kFigures.
Json CostsJson(const Costed& costs) {
  Json json = Json::object();
  json["file"] = costs.file;
  for (const Figure& figure : kFigures) json[std::string(figure.name)] = figure.of(costs);
  return json;
}

Json DeltaJson(const Costed& before, const Costed& after) {
  Json json = Json::object();
  for (const Figure& figure : kFigures)
    json[std::string(figure.name)] = Delta(figure.of(before), figure.of(after));
  return json;
}

template <typename Item, typename Fill>
Json TurnoverJson(const Turnover<Item>& turnover, Fill fill) {
  Json json = Json::object();
  // The first pair sets the element type, to which the second braced pair converts. Both members
  // are written even when their list is empty.
  for (const auto& [name, items] : {std::pair{"new", &turnover.added}, {"gone", &turnover.gone}}) {
    Json list = Json::array();
    for (const Item& item : *items) {
      Json entry = Json::object();
      fill(entry, item);
      list.push_back(std::move(entry));
    }
    json[name] = std::move(list);
  }
  return json;
}

// Changed leaves the switch for the last return, so the function returns a name whatever the
// value.
constexpr std::string_view KindName(ModuleChange::Kind kind) {
  switch (kind) {
    case ModuleChange::Kind::Added:
      return "added";
    case ModuleChange::Kind::Removed:
      return "removed";
    case ModuleChange::Kind::Changed:
      break;
  }
  return "changed";
}

}  // namespace

std::string DiffJson(const ProgramDiff& diff) {
  Json json = Json::object();
  // The diff document's own format, apart from kJsonFormat; the formats of the two states stand
  // under "old" and "new".
  json["format"] = 1;
  json["generator"] = JsonGenerator();
  json["old"] = {{"program", diff.before}, {"format", diff.beforeFormat}};
  json["new"] = {{"program", diff.after}, {"format", diff.afterFormat}};
  json["sizes"] = diff.sizes;
  Json modules = Json::array();
  for (const ModuleChange& m : diff.modules) {
    Json entry = {{"name", m.name}, {"change", KindName(m.kind)}};
    // A default Json is null, which marks the side on which the module does not exist.
    entry["old"] = m.kind == ModuleChange::Kind::Added ? Json() : CostsJson(m.before);
    entry["new"] = m.kind == ModuleChange::Kind::Removed ? Json() : CostsJson(m.after);
    // The absent side counts as zeros, so an added module's delta is its full figures and a
    // removed one's is their negative.
    entry["delta"] = DeltaJson(m.before, m.after);
    modules.push_back(std::move(entry));
  }
  json["modules"] = std::move(modules);
  Json total = {{"old", CostsJson(diff.total.before)}, {"new", CostsJson(diff.total.after)}};
  // The total belongs to no file. The pointers are used before "delta" is added, because
  // ordered_json keeps its members in a vector and a new one may move the others.
  for (Json* side : {&total["old"], &total["new"]}) side->erase("file");
  total["delta"] = DeltaJson(diff.total.before, diff.total.after);
  json["total"] = std::move(total);
  Json keys = Json::array();
  for (const KeyChange& key : diff.keys) {
    keys.push_back({{"module", key.module},
                    {"old", key.before},
                    {"new", key.after},
                    {"disagreeing", key.disagreeing}});
  }
  json["keys"] = std::move(keys);
  json["mismatches"] = TurnoverJson(diff.mismatches, [](Json& entry, const StaleImport& s) {
    entry = {
        {"module", s.module}, {"key", s.key}, {"importer", s.importer}, {"expected", s.expected}};
  });
  json["cycles"] = TurnoverJson(diff.cycles, [](Json& entry, const CycleImport& c) {
    entry = {{"importer", c.importer}, {"module", c.module}};
  });
  json["missing"] = TurnoverJson(diff.missing, [](Json& entry, const MissingModule& m) {
    entry = {{"name", m.name}, {"importers", m.importers}};
  });
  json["shadowed"] = TurnoverJson(diff.shadowed, [](Json& entry, const Shadowing& s) {
    entry = {{"module", s.module}, {"file", s.used}, {"shadowed", s.shadowed}};
  });
  constexpr int kOneLine = -1;
  // Names may hold bytes that are no UTF-8: replace writes U+FFFD for them, where dump would throw
  // by default.
  return json.dump(kOneLine, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quarvel::query
