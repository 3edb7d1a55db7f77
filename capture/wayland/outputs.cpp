/*
 * Turns the compositor's wl_output globals into a list of displays with position, size and scale.
 * A refresh syncs the registry, drops outputs that went, binds new ones and waits for their
 * listeners to fill in an OutputInfo, from which the displays are then rebuilt. The lookups answer
 * from that last refresh, so they find nothing before the first one. The display list and the
 * bound outputs run in parallel by index, and a lookup by display relies on that pairing.
 */
#include "capture/wayland/outputs.h"

#include "capture/common/display_ids.h"
#include "capture/common/output_pixels.h"
#include "capture/common/rect.h"
#include "capture/wayland/display_ids.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_object.h"

#include <algorithm>
#include <utility>
#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

namespace zentu::wayland {

namespace {

// wl_output has a release request only from version 3 on; before that the proxy is just dropped.
void releaseOutput(wl_output* output) {
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output);
    } else {
        wl_output_destroy(output);
    }
}

} // namespace

// The listeners keep this object's address as their user data, so it must stay where it was
// allocated while its proxies live. Members are destroyed in reverse order, which lets the
// xdg-output go before the wl_output it was made from.
struct Outputs::Bound {
    std::uint32_t globalName = 0;
    Owned<wl_output, releaseOutput> output;
    Owned<zxdg_output_v1, zxdg_output_v1_destroy> xdgOutput;
    OutputInfo info;
    // These record that xdg-output has spoken, since a position of 0,0 is a valid answer and
    // cannot serve as "not told".
    bool haveLogicalPosition = false;
    bool haveLogicalSize = false;
};

namespace {

using Bound = Outputs::Bound;

Bound& bound(void* data) {
    return *static_cast<Bound*>(data);
}

const wl_output_listener outputListener = {
    // geometry: position (used only without xdg-output), make and model.
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
           std::int32_t, const char* make, const char* model, std::int32_t transform) {
            bound(data).info.transform = transform;
            bound(data).info.make = make ? make : "";
            bound(data).info.model = model ? model : "";
            // The two protocols' events may come in either order. An xdg position that came first
            // is kept, and one that comes later overwrites this one.
            if (!bound(data).haveLogicalPosition) {
                bound(data).info.x = x;
                bound(data).info.y = y;
            }
        },
    // mode: only the current one matters.
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
           std::int32_t) {
            // An output may announce several modes; taking any other than the current one would
            // give a wrong pixel size and scale.
            if (flags & WL_OUTPUT_MODE_CURRENT) {
                bound(data).info.modeWidth = width;
                bound(data).info.modeHeight = height;
            }
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, std::int32_t factor) { bound(data).info.scale = factor; },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    .name = [](void* data, wl_output*,
               const char* name) { bound(data).info.name = name ? name : ""; },
    .description = [](void* data, wl_output*,
                      const char* text) { bound(data).info.description = text ? text : ""; },
#endif
};

const zxdg_output_v1_listener xdgOutputListener = {
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            bound(data).info.x = x;
            bound(data).info.y = y;
            bound(data).haveLogicalPosition = true;
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            bound(data).info.width = width;
            bound(data).info.height = height;
            bound(data).haveLogicalSize = true;
        },
    .done = [](void*, zxdg_output_v1*) {},
    // The name from xdg-output (version 2) stands in where wl_output is older than version 4.
    .name =
        [](void* data, zxdg_output_v1*, const char* name) {
            // Filling in only an empty name keeps the one wl_output gave. If wl_output's name
            // comes later, its handler overwrites this one, so the order does not matter.
            if (bound(data).info.name.empty() && name) {
                bound(data).info.name = name;
            }
        },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// The output's size in its own pixels, as it stands in the layout: a mode turned by a quarter
// (transform 90 or 270, and their flipped forms) is as wide as the mode is high.
std::pair<std::int32_t, std::int32_t> pixelSizeOf(const OutputInfo& info) {
    // The quarter turns are 1, 3, 5 and 7 in wl_output_transform, so the lowest bit tells them
    // apart from 0, 2, 4 and 6. A 1920x1080 mode with transform 3 gives 1080x1920.
    const bool sideways = (info.transform & WL_OUTPUT_TRANSFORM_90) != 0;
    return sideways ? std::pair{info.modeHeight, info.modeWidth}
                    : std::pair{info.modeWidth, info.modeHeight};
}

Display toDisplay(const Bound& output) {
    const OutputInfo& info = output.info;
    Display display;
    const auto [pixelWidth, pixelHeight] = pixelSizeOf(info);
    display.pixelWidth = pixelWidth;
    display.pixelHeight = pixelHeight;
    display.id = displayIdFor({info.name, info.make, info.model});
    display.name = info.name;
    display.x = info.x;
    display.y = info.y;
    // The logical size is preferred because it shows fractional scaling: 3840 pixels across a
    // logical width of 2560 give a scale of 1.5 below.
    if (output.haveLogicalSize) {
        display.width = info.width;
        display.height = info.height;
    } else {
        // Without a logical size the whole scale has to do: a 3840x2160 mode at scale 2 becomes
        // 1920x1080. The lower bound of 1 keeps a scale of 0 from dividing by zero.
        const std::int32_t scale = std::max(info.scale, 1);
        display.width = pixelWidth / scale;
        display.height = pixelHeight / scale;
    }
    // The layout's size against the mode's is the scale the compositor applies, fractional ones
    // included (wl_output tells only whole scales); without a mode, the whole scale it told.
    display.scale = display.width > 0 && pixelWidth > 0
                        ? static_cast<double>(pixelWidth) / display.width
                        : static_cast<double>(std::max(info.scale, 1));
    display.interfaceScale = interfaceScaleOf(display.scale, info.scale);
    return display;
}

} // namespace

// Only a reference is kept, so the connection must outlive this object.
Outputs::Outputs(const Connection& connection) : connection_(connection) {}

void Outputs::ManagerRelease::operator()(zxdg_output_manager_v1* manager) const {
    zxdg_output_manager_v1_destroy(manager);
}

// The bound outputs are declared after the manager, so they go first.
Outputs::~Outputs() = default;

// If the first round trip fails, the displays of the previous refresh stay as they were. If the
// second fails, the list stays empty and lookups by display return null.
Status Outputs::refresh() {
    // The registry is current only after a round trip: outputs plugged in since the last
    // command are announced by then.
    if (Status synced = connection_.roundtrip(); !synced) {
        return synced;
    }
    // The manager is bound once and kept; while there is none, each refresh tries again. It has to
    // come before bindNewOutputs, which asks it for the xdg-outputs.
    if (!manager_) {
        manager_.reset(static_cast<zxdg_output_manager_v1*>(
            connection_.bind(zxdg_output_manager_v1_interface, xdgOutputManagerVersion)));
    }
    // displays_ follows bound_ entry by entry: empty until it is rebuilt below.
    displays_.clear();
    dropGoneOutputs();
    // New outputs have only sent their requests so far; their listeners must run before toDisplay
    // reads the info. With nothing new, the second round trip is saved.
    if (bindNewOutputs()) {
        if (Status described = connection_.roundtrip(); !described) {
            return described;
        }
    }
    for (const std::unique_ptr<Bound>& output : bound_) {
        displays_.push_back(toDisplay(*output));
    }
    // Lookups by display compare ids, so two outputs sharing one would both lead to the first.
    makeDisplayIdsUnique(displays_);
    markPrimary(displays_);
    return Done{};
}

// Outputs are matched by the global's number, not by connector name. Erasing an entry releases its
// proxies and frees its info, so pointers obtained earlier from outputOf or infoOf for that output
// end here.
void Outputs::dropGoneOutputs() {
    const std::vector<Global>& globals = connection_.globals();
    std::erase_if(bound_, [&](const std::unique_ptr<Bound>& output) {
        return std::none_of(globals.begin(), globals.end(), [&](const Global& global) {
            return global.name == output->globalName;
        });
    });
}

bool Outputs::bindNewOutputs() {
    bool added = false;
    for (const Global& global : connection_.globals()) {
        if (global.interface != wl_output_interface.name ||
            std::any_of(bound_.begin(), bound_.end(), [&](const std::unique_ptr<Bound>& output) {
                return output->globalName == global.name;
            })) {
            continue;
        }
        auto output = std::make_unique<Bound>();
        output->globalName = global.name;
        output->output.reset(static_cast<wl_output*>(
            connection_.bindName(global, wl_output_interface, outputVersion)));
        // The listener gets the address of the heap object, which stays the same when the
        // unique_ptr moves into bound_ below.
        wl_output_add_listener(output->output.get(), &outputListener, output.get());
        if (manager_) {
            output->xdgOutput.reset(
                zxdg_output_manager_v1_get_xdg_output(manager_.get(), output->output.get()));
            zxdg_output_v1_add_listener(output->xdgOutput.get(), &xdgOutputListener, output.get());
        }
        bound_.push_back(std::move(output));
        added = true;
    }
    return added;
}

// The search runs over displays_ rather than bound_, so while the list is empty no index into
// bound_ is used.
const Outputs::Bound* Outputs::boundOf(const Display& display) const {
    for (std::size_t i = 0; i < displays_.size(); ++i) {
        if (displays_[i].id == display.id) {
            return bound_[i].get();
        }
    }
    return nullptr;
}

wl_output* Outputs::outputOf(const Display& display) const {
    const Bound* output = boundOf(display);
    return output ? output->output.get() : nullptr;
}

const OutputInfo* Outputs::infoOf(const Display& display) const {
    const Bound* output = boundOf(display);
    return output ? &output->info : nullptr;
}

const OutputInfo* Outputs::infoOf(const wl_output* wanted) const {
    for (const std::unique_ptr<Bound>& output : bound_) {
        if (output->output.get() == wanted) {
            return &output->info;
        }
    }
    return nullptr;
}

// Where outputs overlap, as mirrored ones do, the first in the list wins.
const Display* Outputs::displayAt(double x, double y) const {
    for (const Display& display : displays_) {
        if (boundsOf(display).contains(x, y)) {
            return &display;
        }
    }
    return nullptr;
}

} // namespace zentu::wayland
