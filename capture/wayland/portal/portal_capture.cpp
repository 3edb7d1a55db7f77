#include "capture/wayland/portal/portal_capture.h"

#include "capture/wayland/portal/portal_error.h"

namespace zentu::portal {

namespace {

// Whether asking the user (again) is of no use after this error: they refused or did not answer
// (asking at once would only repeat it), or the program stopped waiting for answers. The token
// then stays: it was not found wanting.
bool askingIsNoUse(const Error& error) {
    return error.kind == ErrorKind::notGranted || error.kind == ErrorKind::stoppedWaiting;
}

} // namespace

Result<std::unique_ptr<PortalCapture>>
PortalCapture::connect(std::optional<RestoreTokenStore> tokens, PortalTimeouts timeouts,
                       std::shared_ptr<const WakeSignal> giveUp, DiscreteAxis wheel) {
    Result<std::unique_ptr<PortalBus>> bus = PortalBus::connectToSessionBus(std::move(giveUp));
    if (!bus) {
        return bus.error();
    }
    return std::unique_ptr<PortalCapture>(
        new PortalCapture(std::move(bus.value()), std::move(tokens), timeouts, wheel));
}

std::optional<std::string> PortalCapture::storedToken(const char* name) const {
    return tokens_ ? tokens_->load(name) : std::nullopt;
}

void PortalCapture::keepToken(const char* name, const std::optional<std::string>& token) {
    if (!tokens_) {
        return;
    }
    // A token is good for one restore: the one just used is spent whether or not a new one came.
    if (!token || !tokens_->save(name, *token)) {
        tokens_->drop(name);
    }
}

Status PortalCapture::ensureScreenCast() {
    // Handles a Closed signal that came since the last command.
    Status dispatched = bus_->dispatchPending();
    if (!dispatched) {
        return dispatched;
    }
    bool alive = screenCast_ && !screenCast_->session().closedByDesktop();
    for (const auto& [node, consumer] : consumers_) {
        alive = alive && !consumer->frames().failure();
    }
    if (alive) {
        return Done{};
    }
    consumers_.clear();
    screenCast_.reset();

    Result<ScreenCastSession> started = [&]() -> Result<ScreenCastSession> {
        const std::optional<std::string> token = storedToken(screenCastTokenName);
        Result<ScreenCastSession> restored =
            ScreenCastSession::start(*bus_, token, timeouts_.dialog);
        if (restored || !token || askingIsNoUse(restored.error())) {
            return restored;
        }
        // The portal would not restore from the token: forget it and ask the user instead.
        tokens_->drop(screenCastTokenName);
        return ScreenCastSession::start(*bus_, std::nullopt, timeouts_.dialog);
    }();
    if (!started) {
        return started.error();
    }
    keepToken(screenCastTokenName, started->restoreToken());
    screenCast_.emplace(std::move(started.value()));
    return Done{};
}

Result<std::shared_ptr<const PipeWireConsumer>> PortalCapture::monitorStream(const Rect& area) {
    const Status ready = ensureScreenCast();
    if (!ready) {
        return ready.error();
    }
    const GrantedStream* stream = streamForMonitor(screenCast_->streams(), area, layout_);
    if (stream == nullptr) {
        return portalError("the desktop shares no stream of the display at " +
                           std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                           std::to_string(area.width) + "x" + std::to_string(area.height));
    }
    auto known = consumers_.find(stream->nodeId);
    if (known != consumers_.end()) {
        return known->second;
    }
    // Each consumer needs a PipeWire connection of its own.
    Result<FileDescriptor> remote = screenCast_->openPipeWireRemote();
    if (!remote) {
        return remote.error();
    }
    Result<std::unique_ptr<PipeWireConsumer>> consumer =
        PipeWireConsumer::connect(std::move(remote.value()), stream->nodeId);
    if (!consumer) {
        return consumer.error();
    }
    std::shared_ptr<const PipeWireConsumer> shared = std::move(consumer.value());
    consumers_.emplace(stream->nodeId, shared);
    return shared;
}

Result<ImageRef> PortalCapture::grab(const Rect& area) {
    Result<std::shared_ptr<const PipeWireConsumer>> consumer = monitorStream(area);
    if (!consumer) {
        return consumer.error();
    }
    return consumer.value()->newestFrame(timeouts_.firstFrame);
}

std::uint32_t PortalCapture::remoteDesktopVersion() {
    if (!remoteDesktopVersion_) {
        Result<std::uint32_t> version = bus_->interfaceVersion(remoteDesktopInterface);
        remoteDesktopVersion_ = version ? version.value() : 0;
    }
    return *remoteDesktopVersion_;
}

std::optional<std::string> PortalCapture::scroll(const Rect& area, double x, double y,
                                                 std::int32_t amount) {
    const std::int32_t steps = wheelStepsFor(amount);
    if (steps == 0) {
        return std::nullopt;
    }
    if (const Status dispatched = bus_->dispatchPending(); !dispatched) {
        return dispatched.error().localizedDescription();
    }
    if (remoteDesktop_ && remoteDesktop_->session().closedByDesktop()) {
        remoteDesktop_.reset();
    }
    if (!remoteDesktop_) {
        const std::uint32_t version = remoteDesktopVersion();
        const std::optional<std::string> token =
            version >= 2 ? storedToken(remoteDesktopTokenName) : std::nullopt;
        Result<RemoteDesktopSession> started =
            RemoteDesktopSession::start(*bus_, version, token, timeouts_.dialog);
        if (!started) {
            return "input was not delivered: " + started.error().localizedDescription();
        }
        if (version >= 2) {
            keepToken(remoteDesktopTokenName, started->restoreToken());
        }
        if (!started->pointerGranted()) {
            // Kept, this session would refuse every scroll; dropped, the next scroll asks again.
            return std::string("input was not delivered: the desktop did not grant the pointer");
        }
        remoteDesktop_.emplace(std::move(started.value()));
    }
    const GrantedStream* stream = streamForMonitor(remoteDesktop_->streams(), area, layout_);
    if (stream == nullptr) {
        return std::string("input was not delivered: the desktop shares no stream of that display");
    }
    const Status scrolled = remoteDesktop_->scroll(*stream, x, y, steps, wheel_);
    if (!scrolled) {
        remoteDesktop_.reset();
        return "input was not delivered: " + scrolled.error().localizedDescription();
    }
    return std::nullopt;
}

bool PortalCapture::inputTrusted() {
    bus_->dispatchPending();
    if (remoteDesktop_ && !remoteDesktop_->session().closedByDesktop()) {
        return true;
    }
    return remoteDesktopVersion() >= 2 && storedToken(remoteDesktopTokenName).has_value();
}

} // namespace zentu::portal
