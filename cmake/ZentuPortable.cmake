# The portable build (-DZENTU_PORTABLE=ON, made by scripts/portable.sh in a Debian 11 root): one
# binary for any x86_64 Linux with glibc 2.31 or newer. The C++ runtime and the codecs are linked
# statically; libwayland-client, libsystemd and libpipewire-0.3 are opened at run time
# (capture/runtime/); glibc and the libxcb family stay shared, as every X11 desktop has them.

# zentu_load_at_run_time(PkgConfig::X): in the portable build the users of the pkg-config target
# keep its headers but link the trampolines of capture/runtime/ instead of the library.
function(zentu_load_at_run_time target)
    if(ZENTU_PORTABLE)
        set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES zentu_runtime_libraries)
        set_property(TARGET ${target} PROPERTY INTERFACE_LINK_OPTIONS "")
        set_property(TARGET ${target} PROPERTY INTERFACE_LINK_DIRECTORIES "")
    endif()
endfunction()

# Finds the codecs' static archives instead of their shared libraries between the two calls.
macro(zentu_prefer_static_libraries)
    if(ZENTU_PORTABLE)
        set(ZENTU_SAVED_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
        set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
    endif()
endmacro()
macro(zentu_end_prefer_static_libraries)
    if(ZENTU_PORTABLE)
        set(CMAKE_FIND_LIBRARY_SUFFIXES ${ZENTU_SAVED_LIBRARY_SUFFIXES})
    endif()
endmacro()

if(ZENTU_PORTABLE)
    add_link_options(-static-libstdc++ -static-libgcc)
endif()
