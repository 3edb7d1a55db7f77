// What the portal's report says from its versions and grants: when a dialog comes, when a grant
// restores without one, and what is missing.

#include "capture/wayland/portal/portal_capabilities.h"

#include <array>
#include <gtest/gtest.h>

namespace zentu::portal {
namespace {

struct GrantCase {
    const char* name;
    PortalGrants grants;
    // works, needsDialog, grantRemembered of the screen and of the pointer.
    bool screen[3];
    bool pointer[3];
};

PortalGrants versions(std::uint32_t screenCast, std::uint32_t remoteDesktop) {
    PortalGrants grants;
    grants.screenCastVersion = screenCast;
    grants.remoteDesktopVersion = remoteDesktop;
    grants.canRemember = true;
    return grants;
}

PortalGrants with(PortalGrants grants, bool PortalGrants::*member) {
    grants.*member = true;
    return grants;
}

class PortalCapabilities : public testing::TestWithParam<GrantCase> {};

TEST_P(PortalCapabilities, FromVersionsAndGrants) {
    const GrantCase& c = GetParam();
    const Capability screen = screenCapability(c.grants);
    const Capability pointer = pointerCapability(c.grants);
    EXPECT_EQ((std::array{screen.works, screen.needsDialog, screen.grantRemembered}),
              (std::array{c.screen[0], c.screen[1], c.screen[2]}))
        << screen.reason;
    EXPECT_EQ((std::array{pointer.works, pointer.needsDialog, pointer.grantRemembered}),
              (std::array{c.pointer[0], c.pointer[1], c.pointer[2]}))
        << pointer.reason;
    // Whatever does not simply work says why.
    EXPECT_EQ(screen.reason.empty(), screen.works && !screen.needsDialog);
    EXPECT_EQ(pointer.reason.empty(), pointer.works && !pointer.needsDialog);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortalCapabilities,
    testing::Values(GrantCase{"nothingGrantedCombined", versions(5, 2), {1, 1, 0}, {1, 1, 0}},
                    GrantCase{"rememberedCombined",
                              with(with(versions(5, 2), &PortalGrants::screenRemembered),
                                   &PortalGrants::pointerRemembered),
                              {1, 0, 1},
                              {1, 0, 1}},
                    // A remembered screen-only grant: the pointer is asked at the first scroll.
                    GrantCase{"screenOnlyRemembered",
                              with(versions(5, 2), &PortalGrants::screenRemembered),
                              {1, 0, 1},
                              {1, 1, 0}},
                    GrantCase{"heldThisProcess",
                              with(with(versions(5, 2), &PortalGrants::screenHeld),
                                   &PortalGrants::pointerHeld),
                              {1, 0, 0},
                              {1, 0, 0}},
                    // RemoteDesktop 1 cannot persist: the pointer is asked in every process.
                    GrantCase{"remoteDesktopOne",
                              with(with(versions(4, 1), &PortalGrants::screenRemembered),
                                   &PortalGrants::pointerRemembered),
                              {1, 0, 1},
                              {1, 1, 0}},
                    GrantCase{"noRemoteDesktop", versions(4, 0), {1, 1, 0}, {0, 0, 0}},
                    GrantCase{"noPortalInterfaces", versions(0, 0), {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<GrantCase>& info) { return info.param.name; });

TEST(PortalCapabilities, SaysWhenNoGrantCanBeKept) {
    PortalGrants grants = versions(5, 2);
    grants.canRemember = false;
    EXPECT_NE(screenCapability(grants).reason.find("cannot be remembered"), std::string::npos);
    EXPECT_NE(pointerCapability(grants).reason.find("cannot be remembered"), std::string::npos);
}

} // namespace
} // namespace zentu::portal
