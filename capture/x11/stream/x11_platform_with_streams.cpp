/*
 * Wraps a platform so that streams are made by createX11LiveStream while the listing, screenshot
 * and input calls shown here go to the wrapped object. The wrapper holds nothing but that object,
 * so locking and connection handling stay inside it.
 */
#include "capture/x11/stream/x11_platform_with_streams.h"

#include "capture/x11/stream/x11_live_stream.h"
#include "capture/x11/x11_platform.h"

namespace zentu::x11 {

namespace {

// Forwards to the wrapped platform; streams are its own.
class PlatformWithStreams final : public Platform {
  public:
    // Takes ownership. The pointer must not be null, since the forwarding methods dereference it
    // unchecked.
    explicit PlatformWithStreams(std::unique_ptr<Platform> inner) : inner_(std::move(inner)) {}

    std::uint32_t mainDisplayId() override { return inner_->mainDisplayId(); }
    ContentReply shareableContent() override { return inner_->shareableContent(); }
    void keepWindowContents() override { inner_->keepWindowContents(); }
    std::vector<WindowListEntry> onScreenWindowList() override {
        return inner_->onScreenWindowList();
    }
    Result<ImageRef> screenshot(const Display& display, const std::vector<Window>& excluded,
                                std::int64_t width, std::int64_t height) override {
        return inner_->screenshot(display, excluded, width, height);
    }
    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override {
        // The wrapped platform is not involved, so this call never waits for its lock.
        return createX11LiveStream(settings, std::move(delegate));
    }
    bool isInputTrusted() override { return inner_->isInputTrusted(); }
    void postScroll(double x, double y, std::int32_t amount) override {
        inner_->postScroll(x, y, amount);
    }

  private:
    std::unique_ptr<Platform> inner_;
};

} // namespace

// The X11 platform connects on first use, so building the pair does not contact the X server.
std::unique_ptr<Platform> makeX11PlatformWithStreams() {
    return std::make_unique<PlatformWithStreams>(makeX11Platform());
}

} // namespace zentu::x11
