# The portable build (-DZENTU_PORTABLE=ON, made by scripts/portable.sh in a Debian 11 root): one
# binary for any x86_64 Linux with glibc 2.31 or newer. The C++ runtime and the codecs are linked
# statically; libwayland-client, libsystemd and libpipewire-0.3 are opened at run time
# (capture/runtime/); glibc and the libxcb family stay shared, as every X11 desktop has them.

# zentu_load_at_run_time(PkgConfig::X): with ZENTU_LOAD_AT_RUN_TIME (every build by default, and
# always the portable one) an executable whose ZENTU_LOADS_LIBRARIES_AT_RUN_TIME property is on
# (the program itself) keeps the pkg-config target's headers but links the trampolines of
# capture/runtime/ instead of the library; every other executable (the tests and their clients,
# which call into the libraries directly) links the library as usual.
function(zentu_load_at_run_time target)
    if(NOT ZENTU_LOAD_AT_RUN_TIME)
        return()
    endif()
    set(linked "$<NOT:$<BOOL:$<TARGET_PROPERTY:ZENTU_LOADS_LIBRARIES_AT_RUN_TIME>>>")
    foreach(property IN ITEMS INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS
                              INTERFACE_LINK_DIRECTORIES)
        get_target_property(value ${target} ${property})
        if(value)
            set_property(TARGET ${target} PROPERTY ${property} "$<${linked}:${value}>")
        endif()
    endforeach()
endfunction()

# Finds the codecs' static archives instead of their shared libraries between the two calls: only
# them in the portable build; with ZENTU_STATIC_LINK the archives where Debian ships them, the
# shared library where it does not (ISA-L).
macro(zentu_prefer_static_libraries)
    set(ZENTU_SAVED_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
    if(ZENTU_PORTABLE)
        set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
    elseif(ZENTU_STATIC_LINK)
        set(CMAKE_FIND_LIBRARY_SUFFIXES .a .so)
    endif()
endmacro()
macro(zentu_end_prefer_static_libraries)
    set(CMAKE_FIND_LIBRARY_SUFFIXES ${ZENTU_SAVED_LIBRARY_SUFFIXES})
endmacro()

# The same for libxcb, before zentu_end_prefer_static_libraries: its archives with
# ZENTU_STATIC_LINK, its shared libraries in the portable build.
macro(zentu_prefer_static_xcb)
    set(ZENTU_SAVED_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
    if(ZENTU_STATIC_LINK AND NOT ZENTU_PORTABLE)
        set(CMAKE_FIND_LIBRARY_SUFFIXES .a .so)
    endif()
endmacro()

# libxcb's archive needs what its shared library brings along: libXau and libXdmcp. The portable
# build keeps the libxcb family shared, as every X11 desktop has it.
macro(zentu_link_xcb_archives)
    if(ZENTU_STATIC_LINK AND NOT ZENTU_PORTABLE)
        find_library(XAU_LIBRARY NAMES libXau.a Xau REQUIRED)
        find_library(XDMCP_LIBRARY NAMES libXdmcp.a Xdmcp REQUIRED)
        set_property(TARGET PkgConfig::XCB APPEND PROPERTY INTERFACE_LINK_LIBRARIES
            ${XAU_LIBRARY} ${XDMCP_LIBRARY})
    endif()
endmacro()

if(ZENTU_PORTABLE OR ZENTU_STATIC_LINK)
    add_link_options(-static-libstdc++ -static-libgcc)
endif()
