#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace narrowfont::testing {

// A fresh folder in the temporary directory (narrowfont-KIND-XXXXXX) for one test, removed with
// everything in it when the object goes: also when a failed assertion has left the test early.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& kind) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("narrowfont-" + kind + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // A test may have taken write permission away; given back, everything can go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace narrowfont::testing
