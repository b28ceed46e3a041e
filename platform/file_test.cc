#include "platform/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/linux/file-linux.h"
#include "tests/board_files.h"
#include "tests/child_process.h"

namespace {

std::string resolved(const std::string& path) {
  char out[kPathCapacity];
  EXPECT_TRUE(resolve_path_ignoring_case(path.c_str(), out, sizeof out));
  return out;
}

TEST(ResolvePathIgnoringCaseTest, FindsEachPartWhateverItsCase) {
  TempDirectory temp;
  ::mkdir((temp / "Bbs").c_str(), 0755);
  ::mkdir((temp / "Bbs/Data").c_str(), 0755);
  write_file(temp / "Bbs/Data/conf.dat", "x");
  write_file(temp / "Bbs/Data/Files.Dat", "x");
  // Names that differ only in case: the one as written wins, then the
  // upper-case one, then the lower-case one, then the first in byte order.
  write_file(temp / "Bbs/Data/Same", "x");
  write_file(temp / "Bbs/Data/same", "x");
  write_file(temp / "Bbs/Data/MiXed", "x");
  write_file(temp / "Bbs/Data/mIxed", "x");
  write_file(temp / "Bbs/Data/UP", "x");
  write_file(temp / "Bbs/Data/Up", "x");
  // A part must be of the right kind: a directory on the way, a file last.
  ::mkdir((temp / "Bbs/Data/KIND").c_str(), 0755);
  write_file(temp / "Bbs/Data/KIND/f", "x");
  write_file(temp / "Bbs/Data/Kind", "x");

  const std::string root = temp.path;
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {root + "/BBS/DATA/CONF.DAT", root + "/Bbs/Data/conf.dat"},
      {root + "/bbs/data/files.dat", root + "/Bbs/Data/Files.Dat"},
      {root + "\\BBS\\DATA\\CONF.DAT", root + "/Bbs/Data/conf.dat"},
      {root + "//BBS/./DATA/../DATA/CONF.DAT",
       root + "/Bbs/./Data/../Data/conf.dat"},
      {root + "/BBS/DATA/same", root + "/Bbs/Data/same"},
      {root + "/BBS/DATA/SAME", root + "/Bbs/Data/same"},
      {root + "/BBS/DATA/Same", root + "/Bbs/Data/Same"},
      {root + "/BBS/DATA/mixed", root + "/Bbs/Data/MiXed"},
      {root + "/BBS/DATA/up", root + "/Bbs/Data/UP"},
      {root + "/BBS/DATA/kINd", root + "/Bbs/Data/Kind"},
      {root + "/BBS/DATA/kINd/F", root + "/Bbs/Data/KIND/f"},
      // Whatever does not exist is kept as written.
      {root + "/BBS/NONE/CONF.DAT", root + "/Bbs/NONE/CONF.DAT"},
      {root + "/BBS/DATA/", root + "/Bbs/Data/"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.path), c.expected);

  // Relative paths start from the current directory (a child's).
  const ChildOutcome relative = run_function_in_directory(temp / "Bbs", [] {
    return resolved("DATA\\CONF.DAT") + "\n" + resolved("../BBS/data/");
  });
  EXPECT_EQ(relative.exit_code, 0);
  EXPECT_EQ(relative.standard_output, "Data/conf.dat\n../Bbs/Data/");
}

TEST(ResolvePathIgnoringCaseTest, FailsWhenTheResultDoesNotFit) {
  char out[8];
  EXPECT_FALSE(
      resolve_path_ignoring_case("/no/such/long/path", out, sizeof out));
}

TEST(FileTest, OpensIgnoringCaseAndReadsSeeksAndMeasures) {
  TempDirectory temp;
  write_file(temp / "Data.Bin", "0123456789");
  File file{};
  ASSERT_TRUE(file_open_read(&file, (temp / "DATA.BIN").c_str()));
  EXPECT_EQ(file_size(&file), 10);

  char buffer[16] = {};
  EXPECT_EQ(file_read(&file, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  file_seek(&file, 8);
  EXPECT_EQ(file_read(&file, buffer, 16), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  // Past the end and before the start, reads yield nothing.
  file_seek(&file, 100);
  EXPECT_EQ(file_read(&file, buffer, 16), 0u);
  file_seek(&file, -2803);
  EXPECT_EQ(file_read(&file, buffer, 16), 0u);
  file_seek(&file, 0);
  EXPECT_EQ(file_read(&file, buffer, 1), 1u);
  EXPECT_TRUE(file_close(&file));
  EXPECT_FALSE(file.open);
}

TEST(FileTest, RefusesWhatIsNotAReadableFile) {
  TempDirectory temp;
  ::mkdir((temp / "dir").c_str(), 0755);
  ::symlink((temp / "gone").c_str(), (temp / "dangling").c_str());
  File file{};
  EXPECT_FALSE(file_open_read(&file, (temp / "dir").c_str()));
  EXPECT_FALSE(file_open_read(&file, (temp / "DIR").c_str()));
  EXPECT_FALSE(file_open_read(&file, (temp / "missing").c_str()));
  EXPECT_FALSE(file_open_read(&file, (temp / "dangling").c_str()));
  EXPECT_FALSE(file_open_read(&file, ""));
  EXPECT_FALSE(file.open);
}

// A FIFO is refused without being opened for reading: that open would
// release a writer waiting at it, which then dies of a broken pipe.
TEST(FileTest, AFifoIsRefusedWithoutReleasingItsWriter) {
  TempDirectory temp;
  const std::string fifo = temp / "FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int descriptor = ::open(fifo.c_str(), O_WRONLY);
    _exit(descriptor >= 0 ? 3 : 4);
  }
  ::usleep(50 * 1000);  // the writer waits at its open meanwhile
  File file{};
  EXPECT_FALSE(file_open_read(&file, fifo.c_str()));
  ::usleep(100 * 1000);
  int status = 0;
  EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the writer was let go";
  ::kill(writer, SIGKILL);
  ::waitpid(writer, &status, 0);
}

}  // namespace
