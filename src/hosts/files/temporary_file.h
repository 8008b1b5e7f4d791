#pragma once

#include <string>

#include "hosts/files/whole_file.h"

namespace narrowfont {

// A hidden file in a directory, written first and named once complete. While one lives it holds
// an exclusive flock, which tells a named temporary in use from one a killed program left.
class TemporaryFile {
 public:
  // Opens `directory` (any descriptor of it, O_PATH will do) for the temporary; `Create` makes it.
  explicit TemporaryFile(int directory) : directory_(directory) {}
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the file, with mode 0666 less the umask. 0, or errno's number.
  int Create(Temporary kind);
  int descriptor() const { return descriptor_; }

  // Flushes it to the disk and gives it `name` in the directory: with kKeep only while nothing
  // has that name (EEXIST otherwise), with kReplace over what has it. 0, or errno's number; the
  // temporary is gone either way.
  int Place(const std::string& name, ExistingFile existing);

 private:
  int CreateNamed();
  int NameUnnamed();
  int LinkUnnamed(const std::string& name);

  int directory_;
  int descriptor_ = -1;
  std::string name_;  // empty while it has no name
};

// Removes the named temporaries in `directory` that their writers left, killed before they could
// name or remove them: those of this user that no one holds locked.
void RemoveLeftTemporaries(int directory);

}  // namespace narrowfont
