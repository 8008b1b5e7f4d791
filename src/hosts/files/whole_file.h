#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace narrowfont {

// What becomes of a file that is already at the path.
enum class ExistingFile {
  kKeep,     // left as it is, whatever it is: the write fails with EEXIST
  kReplace,  // a regular file is replaced whole; its mode, owner, group, extended attributes and
             // hard links stay as they were, as far as the user may set them
};

// Where the bytes wait until they are complete. Files go through a hidden temporary in the same
// directory, so that nothing but a complete file ever has the final name.
enum class Temporary {
  kUnnamed,  // an unnamed file (O_TMPFILE), given its name once complete; a named one where the
             // filesystem has no unnamed files
  kNamed,    // a named one always: what a filesystem without unnamed files gets, for tests
};

// Why a file was not written: errno's number (EEXIST for a name that kKeep finds taken) and the
// reason in a few words, for a line that names the file first.
struct FileWriteFailure {
  int error_number = 0;
  std::string reason;
};

// Puts `bytes` at `path` whole or not at all; "-" is standard output, refused when that is a
// terminal or was closed when the program started. A symbolic link at `path` is never written
// through nor replaced, and only regular files are ever replaced. Should the program be killed
// meanwhile, the final name holds what it held before or the complete file; what a kill can leave
// of a named temporary
// (.narrowfont-XXXXXXXX.tmp) the next write into that directory removes. The one exception: a
// file with several hard links, one whose owner the user cannot give a new file, or one in a
// directory the user may not write to, is replaced by writing into it, the only way to keep
// those; room for the new bytes is taken first, so a full disk or a size limit leaves it as it
// was, but a kill during the write itself does not. A replacement has exactly the old file's
// ACL. In a sticky directory anyone may write to, a file neither the user nor the directory's
// owner owns is never replaced (EACCES). Writers replacing one name at once each put their whole
// file there in turn, or fail with EAGAIN after others kept changing it.
// SIGPIPE and SIGXFSZ should be ignored, so that a closed pipe and a size limit are failures
// like any other.
std::optional<FileWriteFailure> WriteWholeFile(const std::string& path, std::string_view bytes,
                                               ExistingFile existing,
                                               Temporary temporary = Temporary::kUnnamed);

}  // namespace narrowfont
