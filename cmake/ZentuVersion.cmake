# The version lives in one place, the first line of debian/changelog
# ("zentu-capture (0.1.0) unstable; urgency=medium"); the package, CMake and --version all take
# it from there. Sets ZENTU_VERSION (the whole Debian version, printed by --version) and
# ZENTU_NUMERIC_VERSION (its leading dotted numbers, for project()).
set(ZENTU_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
file(STRINGS ${ZENTU_CHANGELOG} ZENTU_CHANGELOG_FIRST_LINE LIMIT_COUNT 1)
if(NOT ZENTU_CHANGELOG_FIRST_LINE MATCHES "^zentu-capture \\(([0-9]+(\\.[0-9]+)*)([^) ]*)\\) ")
    message(FATAL_ERROR
        "debian/changelog must start with 'zentu-capture (VERSION) ...', not: ${ZENTU_CHANGELOG_FIRST_LINE}")
endif()
set(ZENTU_NUMERIC_VERSION ${CMAKE_MATCH_1})
set(ZENTU_VERSION ${CMAKE_MATCH_1}${CMAKE_MATCH_3})
# A new changelog entry configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZENTU_CHANGELOG})
