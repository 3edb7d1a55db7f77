#pragma once

// Owners for the reference-counted sd-bus objects: a connection, a message, a match or call slot,
// and the error structure sd-bus fills in. Each releases its object exactly once.

#include <memory>
#include <systemd/sd-bus.h>

namespace zentu::dbus {

// Flushes what is queued and drops the connection's last reference.
struct BusRelease {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageRelease {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
// Dropping a slot removes its match or cancels its pending call.
struct SlotRelease {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

using BusPtr = std::unique_ptr<sd_bus, BusRelease>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageRelease>;
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotRelease>;

// A second reference to a connection, for an object that must keep it open.
inline BusPtr shareBus(sd_bus* bus) {
    return BusPtr(sd_bus_ref(bus));
}

// The error a failed call fills in; freed when it goes out of scope.
class BusError {
  public:
    BusError() = default;
    ~BusError() { sd_bus_error_free(&error_); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;

    sd_bus_error* get() { return &error_; }
    bool isSet() const { return sd_bus_error_is_set(&error_) != 0; }
    const char* name() const { return error_.name; }
    const char* message() const { return error_.message; }

  private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

} // namespace zentu::dbus
