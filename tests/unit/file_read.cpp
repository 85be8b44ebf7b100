/*
 * Checks read_regular_file(path, limit), which gives back a file's bytes whole, or an empty
 * optional with errno saying why. The fixture makes one temporary directory per test and removes
 * it afterwards; put writes a file there and returns its path. The first test covers sizes up to
 * and equal to the limit, and the second covers each kind of refusal.
 */
#include "core/file_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace vestrik {
namespace {

namespace fs = std::filesystem;

class FileRead : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test runs that happen at the same time out of each
        // other's directory.
        dir_ = fs::temp_directory_path() / ("vestrik-file-read-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string put(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps the NUL case byte for byte, and the temporary stream closes at the end
        // of the statement, so the file is complete before it is read.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    fs::path dir_;
};

TEST_F(FileRead, RegularFilesUpToTheLimitAreReadWhole)
{
    const std::string big(100000, 'z');
    struct Case { std::string bytes; std::size_t limit; };
    // The limit is inclusive: "abc" with limit 3 and the 100000-byte file with its own size are
    // both read; an empty file passes even with limit 0.
    for (const Case& c : {Case{"", 0}, Case{"", 10}, Case{"abc", 3}, Case{std::string("a\0b", 3), 100},
                          Case{big, big.size()}}) {
        const std::optional<std::string> got = read_regular_file(put("f", c.bytes), c.limit);
        ASSERT_TRUE(got) << c.bytes.size() << " bytes, limit " << c.limit;
        EXPECT_EQ(*got, c.bytes);
    }
}

TEST_F(FileRead, EverythingElseIsRefusedWithoutBlocking)
{
    fs::create_directory(path("adir"));
    // A FIFO with no writer would block a plain open or read for ever.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string four = put("four", "1234");
    struct Case { std::string path; std::size_t limit; int error; };
    // A missing path gives ENOENT, anything that is not a regular file gives EINVAL, and a file
    // larger than the limit gives EFBIG, even when the limit is 0.
    for (const Case& c : {Case{path("missing"), 100, ENOENT}, Case{path("adir"), 100, EINVAL},
                          Case{path("fifo"), 100, EINVAL}, Case{"/dev/zero", 100, EINVAL},
                          Case{"/dev/null", 100, EINVAL}, Case{four, 3, EFBIG}, Case{four, 0, EFBIG}}) {
        // errno is cleared first, so a value left from an earlier case cannot satisfy the check.
        errno = 0;
        EXPECT_FALSE(read_regular_file(c.path, c.limit)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
}

}  // namespace
}  // namespace vestrik
