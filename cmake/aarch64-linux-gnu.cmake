# Cross builds for 64-bit ARM Linux (Raspberry Pi 4 and 5 and the like) with
# Debian's cross compiler, against the arm64 libraries installed beside the
# build machine's own (multiarch: scripts/setup arm64). Programs built here
# run on the build machine under qemu's user-mode emulator, which is how
# ctest runs the tests and how the LV2 build step writes the bundle's manifest.
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries live in the multiarch folders of the build machine's
# own root, so there is no separate sysroot: the compiler and CMake's
# searches look in /usr/lib/aarch64-linux-gnu, and pkg-config must look only
# there (and in the architecture-independent folder), never at the build
# machine's x86 .pc files.
set (ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set (ENV{PKG_CONFIG_PATH} "")

# JUCE's CMake package is the build machine's (Debian's juce-modules-source,
# not installed for arm64): its juceaide, which generates sources during the
# build, must run here. The modules it points at are plain sources.
execute_process (COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                 OUTPUT_VARIABLE quillmere_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if (NOT quillmere_build_multiarch)
    set (quillmere_build_multiarch "x86_64-linux-gnu")
endif ()
file (GLOB quillmere_juce_config_dirs "/usr/lib/${quillmere_build_multiarch}/cmake/JUCE-*")
if (quillmere_juce_config_dirs AND NOT JUCE_DIR)
    list (GET quillmere_juce_config_dirs 0 quillmere_juce_config_dir)
    set (JUCE_DIR "${quillmere_juce_config_dir}" CACHE PATH "JUCE's CMake package, the build machine's")
endif ()

# Programs built for arm64 (tests, the LV2 manifest writer) run under qemu,
# with the loader and libraries of the arm64 C library installed beside the
# build machine's (libc6:arm64). Not with -L /usr/aarch64-linux-gnu, the cross
# compiler's copy: under it, qemu 7.2 leaves the child of every fork spinning
# before it can exec, and JUCE forks to ask gsettings for the desktop theme.
find_program (QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set (CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64}")
