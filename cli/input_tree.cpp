/*
 * Expands the folders among the inputs into the files below them, and works out and makes the
 * folders their outputs need. WalkInputs sets up one Walk, whose seen set and result list
 * WalkFolder shares through its whole recursion, across all inputs. The subfolder recorded on the
 * way down is what PlaceFor later appends to the output folder.
 */
#include "cli/input_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace {
using FileId = std::pair<dev_t, ino_t>;

struct Walk {
  const TakesFile& takes;
  FileId skip{0, 0};
  std::set<FileId> seen;  // every folder walked so far
  std::vector<TreeInput>* found;
};

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ReadNames(const std::string& folder, std::vector<std::string>* names, std::string* problem) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    *problem = std::string("cannot read the folder: ") + std::strerror(errno);
    return false;
  }
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // start at zero.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names->push_back(entry->d_name);
  }
  // Saved first, since closedir may overwrite errno.
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) {
    *problem = std::string("cannot read the folder: ") + std::strerror(readError);
    return false;
  }
  std::sort(names->begin(), names->end());
  return true;
}

void WalkFolder(Walk* walk, const std::string& folder, const std::string& subfolder) {
  std::vector<std::string> names;
  std::string problem;
  if (!ReadNames(folder, &names, &problem)) {
    // An unreadable folder becomes an entry with its problem, so the walk goes on with its
    // siblings.
    walk->found->push_back(TreeInput{folder, subfolder, true, problem});
    return;
  }
  for (const std::string& name : names) {
    const std::string path = Join(folder, name);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) continue;
    // A link is followed to a file, never to a folder: no loop can start.
    const bool link = S_ISLNK(info.st_mode);
    if (link && ::stat(path.c_str(), &info) != 0) continue;  // a dangling link
    if (S_ISDIR(info.st_mode) && !link) {
      const FileId id{info.st_dev, info.st_ino};
      // Device and inode identify a folder whatever path led to it.
      if (id == walk->skip || !walk->seen.insert(id).second) continue;
      WalkFolder(walk, path, subfolder + name + "/");
    } else if (S_ISREG(info.st_mode) && walk->takes(path)) {
      walk->found->push_back(TreeInput{path, subfolder, true, ""});
    }
  }
}
}  // namespace

std::vector<TreeInput> WalkInputs(const std::vector<std::string>& inputs, bool recursive, const TakesFile& takes,
                                  const std::string& skip) {
  std::vector<TreeInput> found;
  Walk walk{takes, {0, 0}, {}, &found};
  struct stat info;
  // An output folder that does not exist yet leaves skip unset. WalkFolder alone compares it, so
  // an input that is itself the output folder is still walked.
  if (!skip.empty() && ::stat(skip.c_str(), &info) == 0) walk.skip = {info.st_dev, info.st_ino};
  for (const std::string& input : inputs) {
    // Here stat follows links, so a named link to a folder counts as a folder. A path that cannot
    // be examined passes through as a plain input.
    if (input != "-" && ::stat(input.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      if (!recursive) {
        found.push_back(TreeInput{input, "", false, std::string(std::strerror(EISDIR)) + " (-r converts the pictures in a folder)"});
      } else if (walk.seen.insert({info.st_dev, info.st_ino}).second) {
        WalkFolder(&walk, input, "");
      }
    } else {
      found.push_back(TreeInput{input, "", false, ""});
    }
  }
  return found;
}

OutputPlace PlaceFor(const TreeInput& input, const OutputPlace& place) {
  OutputPlace own = place;
  if (place.kind == OutputPlace::kFolder && !input.subfolder.empty()) own.path = Join(place.path, input.subfolder);
  return own;
}

std::string MakeFolders(const std::string& folder) {
  // Starts at 1 to step over a leading slash: "/x/y" makes "/x", then "/x/y".
  for (size_t from = 1;;) {
    const size_t slash = folder.find('/', from);
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return "cannot make the folder " + part + ": " + std::strerror(errno);
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  // mkdir also gives EEXIST for a plain file of that name, hence this last check.
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return "cannot make the folder " + folder + ": " + std::strerror(ENOTDIR);
  }
  return "";
}
