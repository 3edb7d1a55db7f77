# Client bindings for Wayland protocols, generated at build time with wayland-scanner.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
zentu_load_at_run_time(PkgConfig::WAYLAND_CLIENT)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_SCANNER OR NOT WAYLAND_PROTOCOLS_DIR)
    message(FATAL_ERROR "wayland-scanner (libwayland-bin) and wayland-protocols are needed")
endif()

# A static library of the client bindings of the listed protocol files; its users include
# "<name>-client-protocol.h" for each file name.xml.
#   zentu_wayland_protocols(TARGET target XML a.xml b.xml)
function(zentu_wayland_protocols)
    cmake_parse_arguments(P "" "TARGET" "XML" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${P_TARGET})
    file(MAKE_DIRECTORY ${out})
    set(sources)
    foreach(xml IN LISTS P_XML)
        get_filename_component(name ${xml} NAME_WE)
        add_custom_command(
            OUTPUT ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c
            COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client-protocol.h
            COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${out}/${name}-protocol.c
            DEPENDS ${xml}
            VERBATIM)
        list(APPEND sources ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c)
    endforeach()
    add_library(${P_TARGET} STATIC ${sources})
    target_include_directories(${P_TARGET} SYSTEM PUBLIC ${out})
    target_link_libraries(${P_TARGET} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
