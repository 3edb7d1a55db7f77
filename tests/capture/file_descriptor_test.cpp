// The descriptor owner closes exactly once, whoever ends up holding the descriptor.

#include "capture/common/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zentu {
namespace {

bool isOpen(int fd) {
    // F_GETFD fails with EBADF when the number is not open; another failure still counts as open.
    // Numbers are reused, so ask before anything else is opened.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

FileDescriptor openNull() {
    return FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

TEST(FileDescriptor, ClosesWhenItGoesAndMovesLeaveNoSecondOwner) {
    int fd = -1;
    {
        FileDescriptor first = openNull();
        ASSERT_TRUE(first.valid());
        // The number is noted because the owners are gone after the block, where it is tested.
        fd = first.get();
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), fd);
        FileDescriptor third;
        third = std::move(second);
        // Two moves on, the descriptor is still open and third is its one owner.
        EXPECT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd));
}

TEST(FileDescriptor, AssigningOverAnOwnerClosesWhatItHeld) {
    FileDescriptor held = openNull();
    const int old = held.get();
    held = openNull();
    // The new one was opened while the old one was still open, so the numbers differ.
    ASSERT_NE(held.get(), old);
    EXPECT_FALSE(isOpen(old));
    EXPECT_TRUE(isOpen(held.get()));
}

TEST(FileDescriptor, ReleaseHandsTheDescriptorOverUnclosed) {
    FileDescriptor owner = openNull();
    const int fd = owner.release();
    EXPECT_FALSE(owner.valid());
    // Resetting an owner that has given its descriptor away must leave that descriptor alone, so
    // the test closes it itself.
    owner.reset();
    EXPECT_TRUE(isOpen(fd));
    ::close(fd);
}

TEST(Pipe, BothEndsAreOwnedCloseOnExecAndJoined) {
    int readFd = -1;
    int writeFd = -1;
    {
        const Pipe pipe = Pipe::create();
        ASSERT_TRUE(pipe.readEnd.valid() && pipe.writeEnd.valid());
        readFd = pipe.readEnd.get();
        writeFd = pipe.writeEnd.get();
        // Without this flag a program started by exec would inherit the end and could hold the
        // pipe open.
        EXPECT_TRUE(::fcntl(readFd, F_GETFD) & FD_CLOEXEC);
        EXPECT_TRUE(::fcntl(writeFd, F_GETFD) & FD_CLOEXEC);
        // One byte fits in the pipe's buffer, so a single thread can write and then read without
        // blocking.
        ASSERT_EQ(::write(writeFd, "z", 1), 1);
        char byte = 0;
        ASSERT_EQ(::read(readFd, &byte, 1), 1);
        EXPECT_EQ(byte, 'z');
    }
    EXPECT_FALSE(isOpen(readFd));
    EXPECT_FALSE(isOpen(writeFd));
}

} // namespace
} // namespace zentu
