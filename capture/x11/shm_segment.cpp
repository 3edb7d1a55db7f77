#include "capture/x11/shm_segment.h"

#include "capture/common/file_descriptor.h"
#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

namespace zentu::x11 {

namespace {

Error systemError(const std::string& what) {
    return x11Error(what + ": " + std::strerror(errno), ErrorKind::failed, errno);
}

} // namespace

Result<std::unique_ptr<ShmSegment>> ShmSegment::create(xcb_connection_t* connection,
                                                       std::size_t bytes, Kind kind) {
    if (bytes == 0) {
        return x11Error("cannot create an empty shared memory segment");
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    return kind == Kind::memfd ? attachMemfd(connection, id, bytes)
                               : attachSystemV(connection, id, bytes);
}

Result<std::unique_ptr<ShmSegment>> ShmSegment::attachMemfd(xcb_connection_t* connection,
                                                            xcb_shm_seg_t id, std::size_t bytes) {
    FileDescriptor memory(memfd_create("zentu-capture-grab", MFD_CLOEXEC));
    if (!memory.valid()) {
        return systemError("memfd_create");
    }
    if (ftruncate(memory.get(), static_cast<off_t>(bytes)) != 0) {
        return systemError("ftruncate of the grab buffer");
    }
    // Not populated: the server's first write into each page allocates it, and a banded grab has
    // the server do that for the next band while this process works on the one before, where
    // populating here put every page's cost ahead of the first band.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    if (mapped == MAP_FAILED) {
        return systemError("mmap of the grab buffer");
    }
    // xcb takes the descriptor and closes it once it is sent; the mapping keeps the memory.
    const Status attached = checkRequest(
        connection, xcb_shm_attach_fd_checked(connection, id, memory.release(), 0), "ShmAttachFd");
    if (!attached) {
        munmap(mapped, bytes);
        return attached.error();
    }
    return std::unique_ptr<ShmSegment>(
        new ShmSegment(connection, id, static_cast<std::uint8_t*>(mapped), bytes, Kind::memfd));
}

Result<std::unique_ptr<ShmSegment>> ShmSegment::attachSystemV(xcb_connection_t* connection,
                                                              xcb_shm_seg_t id, std::size_t bytes) {
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) {
        return systemError("shmget");
    }
    void* attachedHere = shmat(shmId, nullptr, 0);
    // shmat reports failure as the address -1.
    if (attachedHere == reinterpret_cast<void*>(-1)) { // NOLINT(performance-no-int-to-ptr)
        Error error = systemError("shmat");
        shmctl(shmId, IPC_RMID, nullptr);
        return error;
    }
    const Status attached = checkRequest(
        connection, xcb_shm_attach_checked(connection, id, static_cast<std::uint32_t>(shmId), 0),
        "ShmAttach");
    // Both sides are attached (or the server failed to): marking the segment removed now means it
    // disappears when the last of them detaches, even if this process is killed.
    shmctl(shmId, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(attachedHere);
        return attached.error();
    }
    return std::unique_ptr<ShmSegment>(new ShmSegment(
        connection, id, static_cast<std::uint8_t*>(attachedHere), bytes, Kind::systemV));
}

void ShmSegment::detachFromServer() {
    // Teardown never talks to a connection that is gone; the server drops the segment of a
    // closed connection itself.
    if (attached_ && !xcb_connection_has_error(connection_)) {
        xcb_shm_detach(connection_, id_);
        xcb_flush(connection_);
    }
    attached_ = false;
}

ShmSegment::~ShmSegment() {
    detachFromServer();
    if (kind_ == Kind::memfd) {
        munmap(data_, size_);
    } else {
        shmdt(data_);
    }
}

} // namespace zentu::x11
