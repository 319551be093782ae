/*
 * Builds the lines about object directories and the suggestions for a name that was looked for,
 * returning them as strings for the caller to print. The line builders work only from the spans
 * they are given, apart from one test of the file system. NearObjects holds state: its first query
 * fills a list of object files that later queries scan again, and DidYouMean turns such a query's
 * result into one sentence.
 */
#include "objinfo/SearchReport.h"

#include <algorithm>
#include <unordered_set>

#include "objinfo/ObjectDirectories.h"
#include "platform/DirectoryListing.h"
#include "platform/FileTests.h"
#include "support/EditDistance.h"
#include "support/NameList.h"

namespace quarvel {
inline namespace objinfo {

std::string DirectoryShown(const std::string& prefix) { return prefix.empty() ? "./" : prefix; }

std::vector<std::string> SearchedDirectoryLines(std::span<const ObjectDirectory> dirs) {
  std::vector<std::string> lines;
  for (const ObjectDirectory& dir : dirs)
    lines.push_back("  " + DirectoryShown(dir.prefix) + "  (" + dir.originText + ")");
  return lines;
}

std::vector<std::string> MissingDirectoryLines(std::span<const ObjectDirectory> dirs,
                                               std::span<const ObjectDirectory::Origin> origins) {
  std::vector<std::string> lines;
  for (const ObjectDirectory& dir : dirs) {
    if (std::find(origins.begin(), origins.end(), dir.origin) == origins.end()) continue;
    // The empty prefix has to be tested as "./", since an empty path does not name the current
    // directory.
    if (platform::IsDirectory(DirectoryShown(dir.prefix))) continue;
    lines.push_back("Warning: the object directory " + dir.prefix + " (" + dir.originText +
                    ") does not exist");
  }
  return lines;
}

std::vector<std::string> ForeignObjectLines(std::span<const ForeignObject> foreign) {
  return ListedLines(
      foreign,
      [](const ForeignObject& file) {
        return "Warning: " + file.file + " in " + file.directory + " belongs to uid " +
               std::to_string(file.owner) + " and the directory is writable by " +
               (file.writers == DirectoryWriters::Others ? "others" : "its group");
      },
      "Warning: ", " object files of other users in directories that others may write");
}

NearObjects::NearObjects(std::vector<std::string> directories)
    : directories_(std::move(directories)) {}

void NearObjects::List() {
  // The list is set before anything is found, so directories without object files still count as
  // listed and Of does not read them again.
  files_.emplace();
  std::unordered_set<std::string> seen;
  for (std::size_t dir = 0; dir < directories_.size(); ++dir) {
    for (std::string& module : platform::ObjectFileNames(directories_[dir])) {
      // The set takes a copy of the name, which leaves the string intact to be moved into the
      // list. With X in directories 0 and 2, only the entry for 0 is kept.
      if (seen.insert(module).second)
        files_->push_back({std::move(module), static_cast<std::uint16_t>(dir)});
    }
  }
}

std::vector<NearObject> NearObjects::Of(std::string_view name, std::size_t most) {
  if (!files_) List();
  const std::size_t limit = NearLimit(name.size());
  struct Candidate {
    std::size_t distance;
    const File* file;
  };
  // The candidates point into files_, which stays unchanged once List has run.
  std::vector<Candidate> near;
  for (const File& file : *files_) {
    if (file.module == name) continue;
    const std::size_t distance = EditDistance(name, file.module, limit);
    if (distance <= limit) near.push_back({distance, &file});
  }
  // Stability keeps search order among equal distances: distances 2, 1, 1 come out as the two 1s
  // in listing order, then the 2.
  std::stable_sort(near.begin(), near.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  std::vector<NearObject> objects;
  for (const Candidate& c : near) {
    // Cutting only after the sort makes the nearest names survive, not the first ones met.
    if (objects.size() == most) break;
    objects.push_back({c.file->module, directories_[c.file->directory] + c.file->module + ".o"});
  }
  return objects;
}

std::string DidYouMean(std::span<const NearObject> near) {
  std::string text;
  for (const NearObject& object : near) {
    text += text.empty() ? "did you mean " : " or ";
    text += object.module + " (" + object.path + ")";
  }
  return text.empty() ? text : text + "?";
}

}  // namespace objinfo
}  // namespace quarvel
