#include "lib/newfile/newfile.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace orsolan::lib::newfile {
namespace {

namespace fs = std::filesystem;

std::span<const char> bytesOf(std::string_view s) { return {s.data(), s.size()}; }

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class NewFile : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/orsolan-newfile-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    if (mounted_) (void)umount2(mounted_->c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  // A tmpfs of `options` at dir/name, or false when this process may not
  // mount (not root, or in a container without the right).
  bool mountTmpfs(const std::string& name, const char* options, unsigned long flags = 0) {
    const fs::path at = dir_ / name;
    fs::create_directory(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", flags, options) != 0) return false;
    mounted_ = at;
    return true;
  }

  Folder openDir() {
    auto folder = OpenFolder(dir_.string(), false);
    EXPECT_TRUE(folder.has_value()) << folder.error().Text();
    return std::move(*folder);
  }

  fs::path dir_;
  std::optional<fs::path> mounted_;
};

TEST_F(NewFile, IsWrittenWholeWithMode0600WhateverTheUmaskAndNothingElse) {
  const mode_t old = umask(0777);
  const Folder folder = openDir();
  const auto written = Write(folder, "key.json", bytesOf("{\"a\": 1}\n"));
  umask(old);
  ASSERT_TRUE(written.has_value()) << written.error().Text();
  EXPECT_EQ(readAll(dir_ / "key.json"), "{\"a\": 1}\n");
  struct stat st{};
  ASSERT_EQ(stat((dir_ / "key.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600U);
  EXPECT_EQ(st.st_nlink, 1U);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"key.json"});
}

// Whatever holds the name stays as it was, a symbolic link is not followed,
// and no temporary is left behind.
TEST_F(NewFile, NeverReplacesOrFollowsWhatHoldsTheName) {
  std::ofstream(dir_ / "target") << "precious";
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> holders = {
      {"file", [](const fs::path& p) { std::ofstream(p) << "old"; }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"link to a file", [this](const fs::path& p) { fs::create_symlink(dir_ / "target", p); }},
      {"dangling link", [this](const fs::path& p) { fs::create_symlink(dir_ / "nowhere", p); }},
  };
  const Folder folder = openDir();
  for (const auto& [what, make] : holders) {
    SCOPED_TRACE(what);
    const fs::path at = dir_ / "name";
    make(at);
    const auto before = namesIn(dir_);
    const auto absent = CheckAbsent(folder, "name");
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error().Text(), "File exists");
    const auto written = Write(folder, "name", bytesOf("new"));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().Text(), "File exists");
    EXPECT_EQ(namesIn(dir_), before);
    EXPECT_EQ(readAll(dir_ / "target"), "precious");
    fs::remove(at);
  }
  EXPECT_TRUE(CheckAbsent(folder, "name").has_value());
}

struct FolderCase {
  const char* name;
  std::function<std::string(const fs::path&)> make;  // returns the path to open
  bool create;
  std::string error;  // empty: opens
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class NewFileFolder : public NewFile, public testing::WithParamInterface<FolderCase> {};

TEST_P(NewFileFolder, OpensOnlyARealFolder) {
  const auto& c = GetParam();
  const std::string path = c.make(dir_);
  const auto folder = OpenFolder(path, c.create);
  if (c.error.empty()) {
    ASSERT_TRUE(folder.has_value()) << folder.error().Text();
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  } else {
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().Text(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewFileFolder,
    testing::Values(FolderCase{"Existing", [](const fs::path& d) { return d.string(); }, false, ""},
                    FolderCase{"ExistingWithCreate", [](const fs::path& d) { return d.string(); }, true, ""},
                    FolderCase{"Missing", [](const fs::path& d) { return (d / "new").string(); }, false,
                               "No such file or directory"},
                    FolderCase{"MissingCreated", [](const fs::path& d) { return (d / "new").string(); }, true, ""},
                    FolderCase{"ParentMissing", [](const fs::path& d) { return (d / "no" / "new").string(); }, true,
                               "No such file or directory"},
                    FolderCase{"AFile",
                               [](const fs::path& d) {
                                 std::ofstream(d / "f") << "x";
                                 return (d / "f").string();
                               },
                               true, "Not a directory"},
                    FolderCase{"LinkToAFolder",
                               [](const fs::path& d) {
                                 fs::create_directory(d / "real");
                                 fs::create_symlink(d / "real", d / "link");
                                 return (d / "link").string();
                               },
                               true, "is a symbolic link"},
                    FolderCase{"DanglingLink",
                               [](const fs::path& d) {
                                 fs::create_symlink(d / "nowhere", d / "link");
                                 return (d / "link").string();
                               },
                               true, "is a symbolic link"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NewFile, AFolderItMakesHasMode0700) {
  const mode_t old = umask(0);
  const auto folder = OpenFolder((dir_ / "made").string(), true);
  umask(old);
  ASSERT_TRUE(folder.has_value());
  struct stat st{};
  ASSERT_EQ(stat((dir_ / "made").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700U);
  // A symbolic link swapped in for the path later does not move the writes.
  fs::rename(dir_ / "made", dir_ / "moved");
  fs::create_directory(dir_ / "made");
  ASSERT_TRUE(Write(*folder, "k", bytesOf("x")).has_value());
  EXPECT_TRUE(fs::exists(dir_ / "moved" / "k"));
  EXPECT_FALSE(fs::exists(dir_ / "made" / "k"));
}

TEST_F(NewFile, AnUnwritableFolderLeavesNothing) {
  if (geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const auto written = Write(openDir(), "k", bytesOf("x"));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().Text(), "Permission denied");
    return;
  }
  // Root writes through any mode: a read-only file system is what stops it.
  if (!mountTmpfs("ro", "size=64k", MS_RDONLY)) GTEST_SKIP() << "cannot mount a tmpfs here";
  const auto folder = OpenFolder((dir_ / "ro").string(), false);
  ASSERT_TRUE(folder.has_value());
  const auto written = Write(*folder, "k", bytesOf("x"));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().Text(), "Read-only file system");
  EXPECT_TRUE(namesIn(dir_ / "ro").empty());
}

TEST_F(NewFile, AFullFileSystemLeavesNeitherTheFileNorItsTemporary) {
  if (!mountTmpfs("full", "size=64k,mode=0700")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const auto folder = OpenFolder((dir_ / "full").string(), false);
  ASSERT_TRUE(folder.has_value());
  ASSERT_TRUE(Write(*folder, "small", bytesOf("fits")).has_value());
  const std::string big(1 << 20, 'k');
  const auto written = Write(*folder, "big", bytesOf(big));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().Text(), "No space left on device");
  EXPECT_EQ(namesIn(dir_ / "full"), std::vector<std::string>{"small"});
  EXPECT_EQ(readAll(dir_ / "full" / "small"), "fits");
}

TEST_F(NewFile, WriteFileTakesAPath) {
  ASSERT_TRUE(WriteFile((dir_ / "out.txt").string(), bytesOf("line\n")).has_value());
  EXPECT_EQ(readAll(dir_ / "out.txt"), "line\n");
  const auto again = WriteFile((dir_ / "out.txt").string(), bytesOf("other\n"));
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().Text(), "File exists");
  EXPECT_EQ(readAll(dir_ / "out.txt"), "line\n");
  EXPECT_EQ(WriteFile((dir_ / "no" / "out.txt").string(), bytesOf("x")).error().Text(), "No such file or directory");
  EXPECT_EQ(WriteFile((dir_ / "").string(), bytesOf("x")).error().Text(), "Is a directory");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "link");
  EXPECT_EQ(WriteFile((dir_ / "link").string(), bytesOf("x")).error().Text(), "File exists");
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

}  // namespace
}  // namespace orsolan::lib::newfile
