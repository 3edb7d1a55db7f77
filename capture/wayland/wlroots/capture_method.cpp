/*
 * Decides which of two protocols copies outputs and keeps the globals that protocol needs.
 * OutputCapture::bind makes the choice once from what the connection advertises and records it in
 * method_. From then on sourceFor follows method_ to build the matching FrameSource. copyOutput
 * runs one blocking copy on such a source by giving copyFrame a callback that dispatches Wayland
 * events.
 */
#include "capture/wayland/wlroots/capture_method.h"

#include "capture/wayland/frame_driver.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wlroots/image_copy_capture.h"
#include "capture/wayland/wlroots/screencopy.h"
#include "capture/wayland/wlroots/wlroots_backend.h"

#include <ext-image-capture-source-v1-client-protocol.h>
#include <ext-image-copy-capture-v1-client-protocol.h>
#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>

namespace zentu::wayland {

namespace {

// Both globals are needed: the first creates capture sessions, but a session captures a source
// object, and the second makes that object from a wl_output. A compositor with only one of them is
// handled through screencopy.
bool offersImageCopyCapture(const Connection& connection) {
    return connection.find(imageCopyCaptureGlobal) && connection.find(outputCaptureSourceGlobal);
}

} // namespace

bool offersOutputCapture(const Connection& connection) {
    return offersImageCopyCapture(connection) || connection.find(screencopyGlobal);
}

Result<std::unique_ptr<OutputCapture>> OutputCapture::bind(const Connection& connection,
                                                           const std::string& operation) {
    // The pointers start null and method_ starts as screencopy, so an early return below lets the
    // destructor release just what was bound so far.
    auto capture = std::make_unique<OutputCapture>();
    capture->shm_ = static_cast<wl_shm*>(connection.bind(wl_shm_interface, shmVersion));
    if (offersImageCopyCapture(connection)) {
        capture->method_ = CaptureMethod::imageCopyCapture;
        capture->imageCopy_ = static_cast<ext_image_copy_capture_manager_v1*>(connection.bind(
            ext_image_copy_capture_manager_v1_interface, imageCopyCaptureManagerVersion));
        capture->outputSources_ =
            static_cast<ext_output_image_capture_source_manager_v1*>(connection.bind(
                ext_output_image_capture_source_manager_v1_interface, outputSourceManagerVersion));
    } else {
        capture->screencopy_ = static_cast<zwlr_screencopy_manager_v1*>(
            connection.bind(zwlr_screencopy_manager_v1_interface, screencopyManagerVersion));
    }
    // Only the chosen method's pointers count, since the other method's stay null by design. Image
    // copy needs both of its managers.
    const bool bound = capture->method_ == CaptureMethod::imageCopyCapture
                           ? capture->imageCopy_ && capture->outputSources_
                           : capture->screencopy_ != nullptr;
    if (!bound) {
        return missingGlobal(operation, screencopyGlobal);
    }
    if (capture->shm_ == nullptr) {
        return missingGlobal(operation, wl_shm_interface.name);
    }
    return capture;
}

// The null tests are required because one method's globals are never bound, and a failed bind can
// leave others unset. A ScreencopySource from sourceFor still uses the manager when it requests a
// copy, so it must not outlive this object.
OutputCapture::~OutputCapture() {
    if (outputSources_ != nullptr) {
        ext_output_image_capture_source_manager_v1_destroy(outputSources_);
    }
    if (imageCopy_ != nullptr) {
        ext_image_copy_capture_manager_v1_destroy(imageCopy_);
    }
    if (screencopy_ != nullptr) {
        zwlr_screencopy_manager_v1_destroy(screencopy_);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
}

std::unique_ptr<FrameSource> OutputCapture::sourceFor(wl_output* output) const {
    if (method_ == CaptureMethod::imageCopyCapture) {
        return ImageCopySource::ofOutput(imageCopy_, outputSources_, output);
    }
    return std::make_unique<ScreencopySource>(screencopy_, output);
}

Result<std::unique_ptr<ShmBuffer>> copyOutput(const Connection& connection,
                                              const OutputCapture& capture, wl_output* output) {
    const std::unique_ptr<FrameSource> source = capture.sourceFor(output);
    std::unique_ptr<ShmBuffer> buffer;
    // The listeners that mark a frame described, ready or failed run only while events are
    // dispatched, so this callback is what lets the copy advance. A dispatch error is passed on to
    // the caller instead of a buffer.
    Result<bool> copied = copyFrame(
        *source, std::nullopt, false, sharedBuffers(capture.shm()), buffer, [&]() -> Result<bool> {
            if (Status dispatched = connection.dispatchOnce(); !dispatched) {
                return dispatched.error();
            }
            return true;
        });
    if (!copied) {
        return copied.error();
    }
    return buffer;
}

} // namespace zentu::wayland
