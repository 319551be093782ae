#include "objinfo/ObjectDirectories.h"

#include "platform/Assigns.h"
#include "platform/Environment.h"
#include "platform/FileTests.h"
#include "support/DirUtils.h"
#include "support/TextEscapes.h"
#include "support/TextTokens.h"

namespace quarvel {
inline namespace objinfo {

std::string DirectoryOption(const platform::Environment& env, std::string_view typed) {
  std::string dir = platform::ResolveTypedPath(env, typed);
  if (!dir.empty() && dir.back() != ':' && dir.back() != '/') dir.push_back('/');
  return dir;
}

Expected<ProgramPath> ProgramFromPath(const platform::Environment& env, std::string_view path) {
  Expected<FileSpec> spec = ExplodeFileName(path, Wildcards::Refused);
  if (!spec) {
    Error refused = std::move(spec.error());
    refused.message = "names no module: " + refused.message;
    return refused;
  }
  return ProgramPath{std::string(FieldText(spec->name)),
                     platform::ResolveTypedPath(
                         env, ConstructName(FieldText(spec->device), FieldText(spec->path)))};
}

std::string WayRoundOf(const Error& refusal) {
  const std::optional<SpecPart> part = refusal.CodeAs<SpecPart>();
  const bool inDirectories = part == SpecPart::Directory || part == SpecPart::Device;
  const std::string_view path = refusal.file;
  const std::size_t cut = path.find_last_of("/:");
  if (!inDirectories || cut == std::string_view::npos) return {};
  const std::string_view dir = path.substr(0, cut + 1);
  const std::string_view name = path.substr(cut + 1);
  // The name alone must be good for a way round.
  if (const Expected<FileSpec> alone = ExplodeFileName(name, Wildcards::Refused); !alone) {
    ConsumeError(alone);
    return {};
  }
  // ld's script language cannot name a file whose path holds a double
  // quote, so such a directory can only be the current one.
  if (dir.find('"') != std::string_view::npos) {
    return "cd into the directory and name the module alone (" + ShellWord(name) +
           "); a directory with a double quote cannot stand in the link script";
  }
  std::string way = "use -indir for the directory and name the module alone (-indir " +
                    ShellWord(dir) + " " + ShellWord(name) + ")";
  if (dir.back() == '/') way += ", or cd into the directory first";
  return way;
}

std::vector<ObjectDirectory> ObjectDirectoriesOf(const platform::Environment& env,
                                                 const std::string& programDir,
                                                 const std::string& inDir) {
  using Origin = ObjectDirectory::Origin;
  std::vector<ObjectDirectory> dirs;
  dirs.push_back({programDir, Origin::ProgramDir,
                  programDir.empty() ? "the program module's directory, the current one"
                                     : "the program module's directory"});
  if (!inDir.empty()) dirs.push_back({inDir, Origin::InDir, "-indir"});
  dirs.push_back({platform::ResolveAssign(env, "M2Lv3:"), Origin::Library,
                  env.m2LibFromVariable ? "\"M2Lv3:\", set by QUARVEL_M2LIB"
                                        : "\"M2Lv3:\", the library beside the program"});
  if (!programDir.empty()) dirs.push_back({"", Origin::CurrentDir, "the current directory"});
  return dirs;
}

std::vector<std::string> PrefixesOf(std::span<const ObjectDirectory> dirs) {
  std::vector<std::string> prefixes;
  prefixes.reserve(dirs.size());
  for (const ObjectDirectory& dir : dirs) prefixes.push_back(dir.prefix);
  return prefixes;
}

namespace {

// A failed try of a path costs about as much as reading 6 directory
// entries when the kernel knows the name and 20 when it meets it for the
// first time, as a link mostly does (bench/README.md): each failed try in a
// directory, those made and those to come as its rate of misses so far
// foretells them, pays for kEntriesPerMiss entries of its listing. Reading
// begins once that pays for the whole listing, as its size estimates it,
// so that a huge directory tried a few times is not read in vain, and a
// small one is read after a few failed tries.
constexpr std::size_t kEntriesPerMiss = 16;
constexpr std::size_t kFirstEntries = 64;

}  // namespace

ObjectFileSearch::ObjectFileSearch(std::span<const std::string> prefixes) : prefixes_(prefixes) {
  directories_.reserve(prefixes.size());
  for (const std::string& prefix : prefixes) {
    const std::size_t slash = prefix.rfind('/');
    const std::size_t lead = slash == std::string::npos ? 0 : slash + 1;
    directories_.push_back({.path = prefix.substr(0, lead),
                            .listing = platform::DirectoryListing(prefix.substr(0, lead), ".o"),
                            .lead = prefix.substr(lead)});
  }
}

const platform::OpenDirectory* ObjectFileSearch::Opened(std::size_t directory) {
  Directory& dir = directories_[directory];
  if (!dir.openTried) {
    dir.openTried = true;
    dir.open = platform::OpenDirectory::Open(dir.path);
  }
  return dir.open ? &*dir.open : nullptr;
}

DirectoryWriters ObjectFileSearch::Writers(std::size_t directory) {
  Directory& dir = directories_[directory];
  if (!dir.writers) {
    const OpenDirectory* open = Opened(directory);
    dir.writers = open != nullptr ? platform::WritersOf(*open) : platform::WritersOf(dir.path);
  }
  return *dir.writers;
}

std::string ObjectFileSearch::DirectoryName(std::size_t directory) const {
  const std::string& path = directories_[directory].path;
  return path.empty() ? "." : path;
}

std::string ObjectFileSearch::NameIn(std::size_t directory, std::string_view fileName) const {
  return directories_[directory].lead + std::string(fileName);
}

bool ObjectFileSearch::MayHold(std::size_t directory, std::string_view fileName) const {
  const Directory& dir = directories_[directory];
  if (!dir.listing.Complete()) return true;
  if (dir.lead.empty()) return dir.listing.MayHold(fileName);
  return dir.listing.MayHold(dir.lead + std::string(fileName));
}

void ObjectFileSearch::Tried(std::size_t directory, bool found) {
  Directory& dir = directories_[directory];
  ++dir.tries;
  if (found || dir.listing.Complete()) return;
  ++dir.misses;
  const double missRate = static_cast<double>(dir.misses) / static_cast<double>(dir.tries);
  const auto misses = dir.misses + static_cast<std::size_t>(missRate * namesToCome_);
  const std::size_t budget = kFirstEntries + kEntriesPerMiss * (misses - 1);
  if (!dir.listing.Begun() && budget < dir.listing.EstimatedEntries()) return;
  dir.listing.ReadTo(budget);
}

std::optional<std::size_t> ObjectFileSearch::FindReadable(std::size_t first,
                                                          std::string_view fileName) {
  for (std::size_t index = first; index < prefixes_.size(); ++index) {
    if (!MayHold(index, fileName)) continue;
    const bool readable = platform::IsReadable(prefixes_[index] + std::string(fileName));
    Tried(index, readable);
    if (readable) return index;
  }
  return std::nullopt;
}

}  // namespace objinfo
}  // namespace quarvel
