#pragma once

// The desktop portal as one capture service: one PipeWire consumer per monitor of a session
// started on first need, and the pointer for scrolling. Where the portal's RemoteDesktop is version
// 2 or later, one RemoteDesktop session asks for the screen and the pointer in one dialog and is
// remembered (its restore token saved, so later runs start without a dialog). On version 1 the
// screen comes from a ScreenCast session (remembered) and the pointer from a RemoteDesktop session
// of its own, opened on the first scroll of each process. Used from one thread at a time (the
// command thread); frames arrive on the consumers' own threads.

#include "capture/diagnostics.h"
#include "capture/wayland/pipewire/pipewire_consumer.h"
#include "capture/wayland/portal/monitor_streams.h"
#include "capture/wayland/portal/portal_capabilities.h"
#include "capture/wayland/portal/remote_desktop_session.h"
#include "capture/wayland/portal/restore_token_store.h"
#include "capture/wayland/portal/screen_cast_session.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::portal {

// How long the service waits for what it cannot hurry.
struct PortalTimeouts {
    // For the user to answer the desktop's dialog; then the command fails.
    std::chrono::milliseconds dialog{60000};
    // For a new stream's first frame.
    std::chrono::milliseconds firstFrame{5000};
};

// The token file names in the token directory, each named after what its grant holds. Only the
// grants with the pointer make input trusted.
inline constexpr const char* screenCastTokenName = "screencast-token";
inline constexpr const char* screenAndPointerTokenName = "screen-and-pointer-token";
inline constexpr const char* screenOnlyTokenName = "screen-only-token";
inline constexpr const char* pointerTokenName = "pointer-token";
// Earlier versions kept a RemoteDesktop grant here whether or not it held the pointer.
inline constexpr const char* unverifiedRemoteDesktopTokenName = "remotedesktop-token";

class PortalCapture {
  public:
    // Connects to the session bus; nothing is asked of the portal yet. Without a token store
    // (no usable home) grants are not remembered. Once `giveUp` is notified, a dialog being
    // waited for is closed and the command fails at once, and so does every later one that
    // would need a dialog. Reasons that cost no command its answer (a grant that could not be
    // kept for the next run) go to `log`, when given. `pointer` says how the desktop's
    // RemoteDesktop takes wheel clicks and pointer points.
    static Result<std::unique_ptr<PortalCapture>>
    connect(std::optional<RestoreTokenStore> tokens, PortalTimeouts timeouts = {},
            std::shared_ptr<const WakeSignal> giveUp = nullptr, DiagnosticSink* log = nullptr,
            PointerHandling pointer = {});

    // Registers this connection with the portal's host registry as `appId`; to be called before
    // anything else is asked of the portal, which takes it only then.
    Status registerHostApp(const std::string& appId);

    // Every display's area in the compositor's order, for matching streams that name no position.
    void setLayout(std::vector<Rect> displays) { layout_ = std::move(displays); }

    // The newest frame of the monitor at `area`, starting the screen cast if none runs (or the
    // last one ended).
    Result<ImageRef> grab(const Rect& area);
    // The consumer of the monitor's stream, for a live stream to read frames from. A holder may
    // keep it after the session ends: it then reports the stream's end as its failure.
    Result<std::shared_ptr<const pipewire::PipeWireConsumer>> monitorStream(const Rect& area);

    // Scrolls at (x, y) of the monitor at `area`, in its layout pixels. `monitorPixels`, the
    // monitor's size in its own pixels, stands for the stream's buffer size until a frame of it
    // has been read. None when the wheel turned; else why input was not delivered (no grant, the
    // user refused, the portal failed): scrolling never fails a command.
    std::optional<std::string> scroll(const Rect& area, double x, double y, std::int32_t amount,
                                      WheelAxis axis = WheelAxis::vertical,
                                      PixelSize monitorPixels = {});
    // Done while a grant with the pointer is held, or where the portal can persist one, a stored
    // grant with the pointer can restore it without a dialog; else why input is not permitted.
    Status inputPermitted();
    // The portal's interface versions and the grants held or remembered, read without opening
    // a session: no dialog shows.
    PortalGrants grants();

  private:
    PortalCapture(std::unique_ptr<PortalBus> bus, std::optional<RestoreTokenStore> tokens,
                  PortalTimeouts timeouts, DiagnosticSink* log, PointerHandling pointer);

    // Whether one RemoteDesktop session can carry the screen and the pointer and be remembered.
    bool combinesGrants() { return remoteDesktopVersion() >= 2; }
    // Makes sure a live session carries the monitor streams. `askedUser` (when given) tells
    // whether a dialog was shown for it just now.
    Status ensureScreen(bool* askedUser = nullptr);
    Status ensureScreenCast(bool* askedUser);
    Status ensureCombinedSession(bool* askedUser);
    // The session holding the pointer, started when needed; none, with why, when there is none.
    Result<const RemoteDesktopSession*> pointerSession();
    Result<const RemoteDesktopSession*> ensurePointerSession();
    bool screenSessionAlive() const;
    const std::vector<GrantedStream>& screenStreams() const;
    // The size of the buffers of the screen's stream of the monitor at `area`, once negotiated.
    std::optional<PixelSize> bufferSizeOf(const Rect& area) const;
    // What the session tells of `stream`, the one of the monitor at `area`.
    StreamExtent extentOf(const GrantedStream& stream, const Rect& area,
                          PixelSize monitorPixels) const;
    Result<FileDescriptor> openScreenRemote() const;

    // Starts a session from the token saved under `name` when there is one; when the portal will
    // not restore from it, forgets it and asks the user. `askedUser` tells whether it asked.
    template <class Session, class Start>
    Result<Session> restoreOrAsk(const char* name, const Start& start, bool* askedUser);
    void keepToken(const char* name, const std::optional<std::string>& token);
    void dropToken(const char* name);
    std::optional<std::string> storedToken(const char* name) const;
    std::uint32_t remoteDesktopVersion();

    std::unique_ptr<PortalBus> bus_;
    std::optional<RestoreTokenStore> tokens_;
    PortalTimeouts timeouts_;
    DiagnosticSink* log_;
    PointerHandling pointer_;
    std::vector<Rect> layout_;
    // The sessions carrying the monitor streams: a ScreenCast session (RemoteDesktop version 1)
    // or one RemoteDesktop session for the screen and, when granted, the pointer.
    std::optional<ScreenCastSession> screenCast_;
    std::optional<RemoteDesktopSession> combined_;
    // The consumers are declared after the sessions, so they are destroyed first: the streams end
    // before the session that carries them.
    std::map<std::uint32_t, std::shared_ptr<const pipewire::PipeWireConsumer>> consumers_;
    // The pointer's own session, where the screen's session holds no pointer.
    std::optional<RemoteDesktopSession> remoteDesktop_;
    std::optional<std::uint32_t> remoteDesktopVersion_;
    // Set when the screen's session came from a dialog whose user left the pointer out; the
    // first scroll after it takes it.
    bool pointerLeftOutInDialog_ = false;
};

} // namespace zentu::portal
