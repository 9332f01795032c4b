#include "lib/newfile/newfile.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace orsolan::lib::newfile {
namespace {

using error::Fail;
using error::Result;
using error::Status;

std::unexpected<error::Error> failErrno(int err) { return Fail(std::strerror(err)); }

// Closes a descriptor on every path out of a scope, unless released.
class FdGuard {
 public:
  explicit FdGuard(int fd) noexcept : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) (void)close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// O_NOFOLLOW makes a symbolic link at the last component fail with ELOOP.
std::unexpected<error::Error> failOpen(int err) {
  if (err == ELOOP) return Fail("is a symbolic link");
  return failErrno(err);
}

Status writeAll(int fd, std::span<const char> contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<std::string> temporaryName(std::string_view name) {
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return failErrno(errno);
  std::string out = ".";
  out.append(name).append(".");
  for (const unsigned char b : random) {
    out.push_back("0123456789abcdef"[b >> 4U]);
    out.push_back("0123456789abcdef"[b & 0xfU]);
  }
  return out.append(".tmp");
}

// Gives the temporary its name without replacing anything. renameat2 is
// refused by some file systems (EINVAL); there a hard link does the same.
Status linkInPlace(int dirfd, const std::string& from, const std::string& to) {
  if (renameat2(dirfd, from.c_str(), dirfd, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return failErrno(errno);
  if (linkat(dirfd, from.c_str(), dirfd, to.c_str(), 0) != 0) return failErrno(errno);
  (void)unlinkat(dirfd, from.c_str(), 0);
  return {};
}

Status writeNew(int dirfd, const std::string& name, std::span<const char> contents) {
  const auto temporary = temporaryName(name);
  if (!temporary) return Fail(temporary.error());
  const int fd = openat(dirfd, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failOpen(errno);
  FdGuard file(fd);
  // Whatever happens below, nothing under the temporary name stays.
  struct Remove {
    int dir;
    const std::string& name;
    bool keep = false;
    ~Remove() {
      if (!keep) (void)unlinkat(dir, name.c_str(), 0);
    }
  } remove{dirfd, *temporary};

  // The umask may have taken bits from 0600; the file gets exactly 0600.
  if (fchmod(fd, 0600) != 0) return failErrno(errno);
  if (auto written = writeAll(fd, contents); !written) return written;
  if (fsync(fd) != 0) return failErrno(errno);
  if (close(file.release()) != 0) return failErrno(errno);
  if (auto linked = linkInPlace(dirfd, *temporary, name); !linked) return linked;
  remove.keep = true;
  if (fsync(dirfd) != 0) return failErrno(errno);
  return {};
}

bool isOneComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) (void)close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) (void)close(fd_);
}

Result<Folder> OpenFolder(std::string_view path, bool create) {
  const std::string p(path);
  if (p.empty() || p.find('\0') != std::string::npos) return failErrno(ENOENT);
  bool made = false;
  if (create) {
    if (mkdir(p.c_str(), 0700) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return failErrno(errno);
    }
  }
  const int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // With O_DIRECTORY a symbolic link fails as "not a directory".
    const int err = errno;
    struct stat st{};
    if (err == ENOTDIR && lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return failOpen(ELOOP);
    return failOpen(err);
  }
  FdGuard folder(fd);
  if (made && fchmod(fd, 0700) != 0) return failErrno(errno);
  return Folder(folder.release());
}

Status CheckAbsent(const Folder& folder, std::string_view name) {
  if (!isOneComponent(name)) return failErrno(EINVAL);
  struct stat st{};
  if (fstatat(folder.Descriptor(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return failErrno(EEXIST);
  if (errno != ENOENT) return failErrno(errno);
  return {};
}

Status Write(const Folder& folder, std::string_view name, std::span<const char> contents) {
  if (!isOneComponent(name)) return failErrno(EINVAL);
  return writeNew(folder.Descriptor(), std::string(name), contents);
}

Status WriteFile(std::string_view path, std::span<const char> contents) {
  const auto slash = path.rfind('/');
  const std::string_view folderPath = slash == std::string_view::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!isOneComponent(name)) return failErrno(name.empty() ? EISDIR : EINVAL);
  // The folders of a path given to an ordinary file may be symbolic links,
  // as any program would follow them; the file's own name may not.
  const int dirfd = open(std::string(folderPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return failErrno(errno);
  const FdGuard folder(dirfd);
  return writeNew(dirfd, std::string(name), contents);
}

}  // namespace orsolan::lib::newfile
