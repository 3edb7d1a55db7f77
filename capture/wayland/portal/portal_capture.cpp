#include "capture/wayland/portal/portal_capture.h"

#include "capture/wayland/portal/host_registry.h"
#include "capture/wayland/portal/portal_error.h"

#include <utility>

namespace zentu::portal {

namespace {

// Whether asking the user (again) is of no use after this error: they refused or did not answer
// (asking at once would only repeat it), or the program stopped waiting for answers. The token
// then stays: it was not found wanting.
bool askingIsNoUse(const Error& error) {
    return error.kind == ErrorKind::notGranted || error.kind == ErrorKind::stoppedWaiting;
}

// A dialog that asked for the pointer and was refused or left unanswered: the pointer is what
// was not granted, whatever the portal's words ("... (the user refused)" stays).
Error pointerNotGranted(const Error& refused) {
    const std::string said = refused.localizedDescription();
    const std::string_view screen = notGrantedText;
    const std::string rest = said.starts_with(screen) ? said.substr(screen.size()) : "";
    return portalError(pointerNotGrantedText + rest, ErrorKind::notGranted, refused.code);
}

} // namespace

Result<std::unique_ptr<PortalCapture>>
PortalCapture::connect(std::optional<RestoreTokenStore> tokens, PortalTimeouts timeouts,
                       std::shared_ptr<const WakeSignal> giveUp, DiagnosticSink* log,
                       PointerHandling pointer) {
    Result<std::unique_ptr<PortalBus>> bus = PortalBus::connectToSessionBus(std::move(giveUp));
    if (!bus) {
        return bus.error();
    }
    return std::unique_ptr<PortalCapture>(
        new PortalCapture(std::move(bus.value()), std::move(tokens), timeouts, log, pointer));
}

PortalCapture::PortalCapture(std::unique_ptr<PortalBus> bus,
                             std::optional<RestoreTokenStore> tokens, PortalTimeouts timeouts,
                             DiagnosticSink* log, PointerHandling pointer)
    : bus_(std::move(bus)), tokens_(std::move(tokens)), timeouts_(timeouts), log_(log),
      pointer_(pointer) {
    // Such a grant may lack the pointer, yet it made input look trusted: the next scroll asks.
    dropToken(unverifiedRemoteDesktopTokenName);
}

Status PortalCapture::registerHostApp(const std::string& appId) {
    return portal::registerHostApp(*bus_, appId);
}

std::optional<std::string> PortalCapture::storedToken(const char* name) const {
    return tokens_ ? tokens_->load(name) : std::nullopt;
}

void PortalCapture::keepToken(const char* name, const std::optional<std::string>& token) {
    if (!tokens_) {
        return;
    }
    // A token is good for one restore: the one just used is spent whether or not a new one came.
    if (!token) {
        tokens_->drop(name);
        return;
    }
    if (Status saved = tokens_->save(name, *token); !saved) {
        tokens_->drop(name);
        if (log_ != nullptr) {
            log_->line("the desktop's grant is not kept for the next run: " +
                       saved.error().localizedDescription());
        }
    }
}

void PortalCapture::dropToken(const char* name) {
    if (tokens_) {
        tokens_->drop(name);
    }
}

template <class Session, class Start>
Result<Session> PortalCapture::restoreOrAsk(const char* name, const Start& start, bool* askedUser) {
    const std::optional<std::string> token = storedToken(name);
    Result<Session> restored = start(token);
    if (askedUser != nullptr) {
        *askedUser = !token;
    }
    if (restored || !token || askingIsNoUse(restored.error())) {
        return restored;
    }
    // The portal would not restore from the token: forget it and ask the user instead.
    dropToken(name);
    if (askedUser != nullptr) {
        *askedUser = true;
    }
    return start(std::nullopt);
}

std::uint32_t PortalCapture::remoteDesktopVersion() {
    if (!remoteDesktopVersion_) {
        Result<std::uint32_t> version = bus_->interfaceVersion(remoteDesktopInterface);
        remoteDesktopVersion_ = version ? version.value() : 0;
    }
    return *remoteDesktopVersion_;
}

bool PortalCapture::screenSessionAlive() const {
    const PortalSession* session = screenCast_ ? &screenCast_->session()
                                   : combined_ ? &combined_->session()
                                               : nullptr;
    bool alive = session != nullptr && !session->closedByDesktop();
    for (const auto& [node, consumer] : consumers_) {
        alive = alive && !consumer->frames().failure();
    }
    return alive;
}

const std::vector<GrantedStream>& PortalCapture::screenStreams() const {
    return screenCast_ ? screenCast_->streams() : combined_->streams();
}

Result<FileDescriptor> PortalCapture::openScreenRemote() const {
    return screenCast_ ? screenCast_->openPipeWireRemote() : combined_->openPipeWireRemote();
}

Status PortalCapture::ensureScreen(bool* askedUser) {
    if (askedUser != nullptr) {
        *askedUser = false;
    }
    // Handles a Closed signal that came since the last command.
    Status dispatched = bus_->dispatchPending();
    if (!dispatched) {
        return dispatched;
    }
    if (screenSessionAlive()) {
        return Done{};
    }
    consumers_.clear();
    screenCast_.reset();
    combined_.reset();
    return combinesGrants() ? ensureCombinedSession(askedUser) : ensureScreenCast(askedUser);
}

Status PortalCapture::ensureScreenCast(bool* askedUser) {
    Result<ScreenCastSession> started = restoreOrAsk<ScreenCastSession>(
        screenCastTokenName,
        [&](const std::optional<std::string>& token) {
            return ScreenCastSession::start(*bus_, token, timeouts_.dialog);
        },
        askedUser);
    if (!started) {
        return started.error();
    }
    keepToken(screenCastTokenName, started->restoreToken());
    screenCast_.emplace(std::move(started.value()));
    return Done{};
}

Status PortalCapture::ensureCombinedSession(bool* askedUser) {
    // Known here whoever asks (a grab or a stream passes no flag): the first scroll needs it.
    bool asked = false;
    // A remembered grant with the pointer serves scrolling too; one without serves captures.
    const char* restoreFrom =
        storedToken(screenAndPointerTokenName) ? screenAndPointerTokenName : screenOnlyTokenName;
    Result<RemoteDesktopSession> started = restoreOrAsk<RemoteDesktopSession>(
        restoreFrom,
        [&](const std::optional<std::string>& token) {
            return RemoteDesktopSession::start(*bus_,
                                               {.portalVersion = remoteDesktopVersion(),
                                                .restoreToken = token,
                                                .forCapture = true},
                                               timeouts_.dialog);
        },
        &asked);
    if (askedUser != nullptr) {
        *askedUser = asked;
    }
    if (!started) {
        return started.error();
    }
    // The user was shown the pointer in this dialog and left it out: the first scroll on this
    // grant fails at once instead of asking again in a dialog of its own.
    pointerLeftOutInDialog_ = asked && !started->pointerGranted();
    // Each token is kept under the name of what its grant holds, and the spent one goes.
    dropToken(restoreFrom);
    keepToken(started->pointerGranted() ? screenAndPointerTokenName : screenOnlyTokenName,
              started->restoreToken());
    if (started->streams().empty()) {
        return portalError("the desktop shared no monitor");
    }
    combined_.emplace(std::move(started.value()));
    return Done{};
}

Result<std::shared_ptr<const pipewire::PipeWireConsumer>>
PortalCapture::monitorStream(const Rect& area) {
    const Status ready = ensureScreen();
    if (!ready) {
        return ready.error();
    }
    const GrantedStream* stream = streamForMonitor(screenStreams(), area, layout_);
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
    Result<FileDescriptor> remote = openScreenRemote();
    if (!remote) {
        return remote.error();
    }
    Result<std::unique_ptr<pipewire::PipeWireConsumer>> consumer =
        pipewire::PipeWireConsumer::connect(std::move(remote.value()), stream->nodeId,
                                            "the portal");
    if (!consumer) {
        return consumer.error();
    }
    std::shared_ptr<const pipewire::PipeWireConsumer> shared = std::move(consumer.value());
    consumers_.emplace(stream->nodeId, shared);
    return shared;
}

Result<ImageRef> PortalCapture::grab(const Rect& area) {
    Result<std::shared_ptr<const pipewire::PipeWireConsumer>> consumer = monitorStream(area);
    if (!consumer) {
        return consumer.error();
    }
    return consumer.value()->newestFrame(timeouts_.firstFrame);
}

Result<const RemoteDesktopSession*> PortalCapture::pointerSession() {
    if (combinesGrants()) {
        bool askedUser = false;
        if (const Status ready = ensureScreen(&askedUser); !ready) {
            // A dialog this scroll opened asked for the pointer with the screen.
            return ready.error().kind == ErrorKind::notGranted ? pointerNotGranted(ready.error())
                                                               : ready.error();
        }
        if (combined_->pointerGranted()) {
            return &*combined_;
        }
        // The user was asked for the pointer with the screen (by this scroll or by the capture
        // that started the screen's session) and left it out: asking again at once would only
        // show a second dialog, which a user who just answered leaves unanswered. The next
        // scroll asks.
        if (std::exchange(pointerLeftOutInDialog_, false) || askedUser) {
            return portalError(pointerNotGrantedText, ErrorKind::notGranted);
        }
    }
    return ensurePointerSession();
}

Result<const RemoteDesktopSession*> PortalCapture::ensurePointerSession() {
    if (remoteDesktop_ && remoteDesktop_->session().closedByDesktop()) {
        remoteDesktop_.reset();
    }
    if (remoteDesktop_) {
        return &*remoteDesktop_;
    }
    const std::uint32_t version = remoteDesktopVersion();
    const auto start = [&](const std::optional<std::string>& token) {
        return RemoteDesktopSession::start(*bus_, {.portalVersion = version, .restoreToken = token},
                                           timeouts_.dialog);
    };
    Result<RemoteDesktopSession> started = [&]() -> Result<RemoteDesktopSession> {
        if (version < 2) {
            return start(std::nullopt);
        }
        bool askedUser = true;
        Result<RemoteDesktopSession> restored =
            restoreOrAsk<RemoteDesktopSession>(pointerTokenName, start, &askedUser);
        if (!restored || restored->pointerGranted() || askedUser) {
            return restored;
        }
        // A remembered grant that came back without the pointer is of no use: ask the user.
        dropToken(pointerTokenName);
        return start(std::nullopt);
    }();
    if (!started) {
        // The dialog asked for the pointer: refused or unanswered, it is the pointer that was not
        // granted (the screen may well be shared already).
        if (started.error().kind == ErrorKind::notGranted) {
            return pointerNotGranted(started.error());
        }
        return started.error();
    }
    if (!started->pointerGranted()) {
        // Kept, this session would refuse every scroll, and remembered, it would make input look
        // trusted: neither is kept, and the next scroll asks again.
        dropToken(pointerTokenName);
        return portalError(pointerNotGrantedText, ErrorKind::notGranted);
    }
    if (version >= 2) {
        keepToken(pointerTokenName, started->restoreToken());
    }
    remoteDesktop_.emplace(std::move(started.value()));
    return &*remoteDesktop_;
}

std::optional<PixelSize> PortalCapture::bufferSizeOf(const Rect& area) const {
    if (!screenSessionAlive()) {
        return std::nullopt;
    }
    const GrantedStream* shown = streamForMonitor(screenStreams(), area, layout_);
    const auto known = shown ? consumers_.find(shown->nodeId) : consumers_.end();
    if (known == consumers_.end()) {
        return std::nullopt;
    }
    const std::optional<pipewire::FixedFormat> format = known->second->format();
    if (!format) {
        return std::nullopt;
    }
    return PixelSize{double(format->width), double(format->height)};
}

StreamExtent PortalCapture::extentOf(const GrantedStream& stream, const Rect& area,
                                     PixelSize monitorPixels) const {
    StreamExtent extent;
    if (stream.width && stream.height) {
        extent.advertisedWidth = *stream.width;
        extent.advertisedHeight = *stream.height;
    }
    // The pointer's session (its own on RemoteDesktop version 1) shares the monitor at the size
    // of the screen's stream of it, whose buffers tell once one has been read.
    const PixelSize pixels = bufferSizeOf(area).value_or(monitorPixels);
    if (pixels.width > 0 && pixels.height > 0) {
        extent.pixelWidth = pixels.width;
        extent.pixelHeight = pixels.height;
    }
    return extent;
}

std::optional<std::string> PortalCapture::scroll(const Rect& area, double x, double y,
                                                 std::int32_t amount, WheelAxis axis,
                                                 PixelSize monitorPixels) {
    const std::int32_t steps = wheelStepsFor(amount);
    if (steps == 0) {
        return std::nullopt;
    }
    if (const Status dispatched = bus_->dispatchPending(); !dispatched) {
        return dispatched.error().localizedDescription();
    }
    Result<const RemoteDesktopSession*> pointer = pointerSession();
    if (!pointer) {
        return "input was not delivered: " + pointer.error().localizedDescription();
    }
    const GrantedStream* stream = streamForMonitor((*pointer)->streams(), area, layout_);
    if (stream == nullptr) {
        return std::string("input was not delivered: the desktop shares no stream of that display");
    }
    const PointerPath path =
        pointerPathTo(x, y, extentOf(*stream, area, monitorPixels), pointer_.points);
    const Status scrolled = (*pointer)->scroll(*stream, path, steps, pointer_.wheel, axis);
    if (!scrolled) {
        // The pointer's own session is started again by the next scroll; the screen's session is
        // renewed once the desktop closes it.
        if (remoteDesktop_ && *pointer == &*remoteDesktop_) {
            remoteDesktop_.reset();
        }
        return "input was not delivered: " + scrolled.error().localizedDescription();
    }
    return std::nullopt;
}

PortalGrants PortalCapture::grants() {
    // A Closed signal that came since the last command ends a grant; a bus that fails here
    // shows in the versions, which read as 0.
    (void)bus_->dispatchPending();
    PortalGrants grants;
    const Result<std::uint32_t> screenCast = bus_->interfaceVersion(screenCastInterface);
    grants.screenCastVersion = screenCast ? screenCast.value() : 0;
    grants.remoteDesktopVersion = remoteDesktopVersion();
    grants.canRemember = tokens_.has_value();
    grants.screenHeld = screenSessionAlive();
    grants.pointerHeld =
        (combined_ && !combined_->session().closedByDesktop() && combined_->pointerGranted()) ||
        (remoteDesktop_ && !remoteDesktop_->session().closedByDesktop());
    const bool screenAndPointer = storedToken(screenAndPointerTokenName).has_value();
    if (combinesGrants()) {
        grants.screenRemembered = screenAndPointer || storedToken(screenOnlyTokenName);
        grants.pointerRemembered = screenAndPointer || storedToken(pointerTokenName);
    } else {
        grants.screenRemembered = storedToken(screenCastTokenName).has_value();
    }
    return grants;
}

Status PortalCapture::inputPermitted() {
    // A Closed signal that came since the last command ends the grant.
    if (Status dispatched = bus_->dispatchPending(); !dispatched) {
        return dispatched;
    }
    if (combined_ && !combined_->session().closedByDesktop() && combined_->pointerGranted()) {
        return Done{};
    }
    if (remoteDesktop_ && !remoteDesktop_->session().closedByDesktop()) {
        return Done{};
    }
    if (combinesGrants() && (storedToken(screenAndPointerTokenName).has_value() ||
                             storedToken(pointerTokenName).has_value())) {
        return Done{};
    }
    return portalError("input is not permitted until the desktop grants remote interaction "
                       "(asked at the first scroll)");
}

} // namespace zentu::portal
