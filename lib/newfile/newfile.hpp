// New files that are complete or absent, for results that may be secret (a
// keystore, a seed, a key). A file is written under a temporary name in its
// folder, created exclusively with mode 0600 whatever the umask, synced, and
// only then given its name, without ever replacing anything there
// (renameat2 with RENAME_NOREPLACE, or linkat where a file system lacks it);
// the folder is synced after. On any failure the temporary is removed and
// the name stays as it was. No symbolic link is followed, neither at the
// name nor at the folder itself (the folders above it are resolved as
// usual). Errors are the C library's texts ("File exists", "Permission
// denied", "No space left on device", "Not a directory") or "is a symbolic
// link"; callers add the name and context. Thread-safe: nothing is shared.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lib/error/error.hpp"

namespace orsolan::lib::newfile {

// A folder held open, so that every name is resolved in the same folder even
// if the path is changed meanwhile. Move-only; closed on destruction.
class Folder {
 public:
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Folder& operator=(Folder&& other) noexcept;
  ~Folder();

  [[nodiscard]] int Descriptor() const noexcept { return fd_; }

 private:
  friend error::Result<Folder> OpenFolder(std::string_view path, bool create);
  explicit Folder(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

// Opens the folder at path. With create, a missing folder is made with mode
// 0700 (its parent must exist). A symbolic link or a file there is an error.
[[nodiscard]] error::Result<Folder> OpenFolder(std::string_view path, bool create);

// Succeeds when nothing of that name is in the folder (a dangling symbolic
// link counts as something); fails with "File exists" otherwise.
[[nodiscard]] error::Status CheckAbsent(const Folder& folder, std::string_view name);

// Writes contents as the new file `name` (one component, no "/") in folder.
[[nodiscard]] error::Status Write(const Folder& folder, std::string_view name, std::span<const char> contents);

// Writes contents as the new file at path, in a folder that must exist.
[[nodiscard]] error::Status WriteFile(std::string_view path, std::span<const char> contents);

}  // namespace orsolan::lib::newfile
