/*
 * Tests open_log_file. It creates a missing directory and an owner-only file, and appends to an
 * existing regular file. Otherwise it returns an error text: for symbolic links, dangling or not;
 * for directories and FIFOs; for files with more than one hard link; and for files owned by
 * another user.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kelvo/platform/log_sink.hpp>
#include <kelvo/test_support/temp_dir.hpp>

namespace kelvo::platform::log {
namespace {

using kelvo::test_support::read_text;
using kelvo::test_support::TempDir;

class OpenLogFile : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path log = dir.path() / "kelvo-cli.log";

    // Returns the refusal text, or an empty string after flagging a failure if the file did open.
    std::string refusal() {
        auto fd = open_log_file(log);
        EXPECT_FALSE(fd) << "opened " << log;
        return fd ? std::string() : fd.error();
    }
};

TEST_F(OpenLogFile, CreatesDirectoryAndFileReadableOnlyByOwner) {
    log = dir.path() / "missing" / "kelvo-cli.log";
    auto fd = open_log_file(log);
    ASSERT_TRUE(fd) << fd.error();
    struct stat status {};
    ASSERT_EQ(::stat(log.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The descriptor is close-on-exec, so spawned children do not inherit the log.
    EXPECT_EQ(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST_F(OpenLogFile, AppendsToOwnRegularFile) {
    dir.write(log.filename(), "earlier\n");
    ::chmod(log.c_str(), 0644);
    auto fd = open_log_file(log);
    ASSERT_TRUE(fd) << fd.error();
    ASSERT_EQ(::write(fd->get(), "later\n", 6), 6);
    EXPECT_EQ(read_text(log), "earlier\nlater\n");
}

TEST_F(OpenLogFile, RefusesSymbolicLinkEvenToOwnFile) {
    const auto victim = dir.write("victim", "precious");
    std::filesystem::create_symlink(victim, log);
    EXPECT_EQ(refusal(), "refusing to open " + log.string() +
                             ": it is a symbolic link (Too many levels of symbolic links (os "
                             "error 40))");
    std::filesystem::remove(log);
    std::filesystem::create_symlink(dir.path() / "dangling", log);
    EXPECT_NE(refusal().find("symbolic link"), std::string::npos);
    // Opening through a dangling link must not create its target.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "dangling"));
    EXPECT_EQ(read_text(victim), "precious");
}

TEST_F(OpenLogFile, RefusesWhatIsNotARegularFile) {
    std::filesystem::create_directory(log);
    EXPECT_EQ(refusal(), "cannot open " + log.string() + ": Is a directory (os error 21)");
    std::filesystem::remove(log);

    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // Without a reader the open must fail rather than wait for one.
    EXPECT_EQ(refusal(),
              "cannot open " + log.string() + ": No such device or address (os error 6)");
    // The reader is opened non-blocking so the test itself does not wait for a writer. With a
    // reader present the open succeeds, and the type check then refuses the FIFO.
    const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(refusal(), "refusing to open " + log.string() + ": not a regular file");
    ::close(reader);
}

TEST_F(OpenLogFile, RefusesHardLinkedFile) {
    const auto other = dir.write("other", "");
    std::filesystem::create_hard_link(other, log);
    // One extra name on the same inode makes the link count 2.
    EXPECT_EQ(refusal(), "refusing to open " + log.string() + ": it has 2 hard links");
}

TEST_F(OpenLogFile, RefusesFileOwnedByAnotherUser) {
    // Changing a file's owner needs root, so for any other user this test is skipped.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file owned by someone else";
    }
    dir.write(log.filename(), "");
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    EXPECT_EQ(refusal(),
              "refusing to open " + log.string() + ": owned by another user (uid 65534)");
}

}  // namespace
}  // namespace kelvo::platform::log
