# The Debian package: `cpack -G DEB` in the build tree makes
# quarvel_<version>_<arch>.deb of everything that `cmake --install` installs,
# with /usr as its prefix, plus the files that Debian asks of every package
# (component Debian, which a plain `cmake --install` leaves out).
set(QUARVEL_MAINTAINER "Quarvel Developers <dev@quarvel.invalid>")
set(debian_src ${CMAKE_SOURCE_DIR}/cmake/debian)
set(debian_bin ${CMAKE_BINARY_DIR}/debian)

# The newest changelog entry names the version that the package gets.
file(STRINGS ${debian_src}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^quarvel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with '${changelog_head}': "
                      "add an entry for version ${PROJECT_VERSION}")
endif()
add_custom_command(
  OUTPUT ${debian_bin}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${debian_bin}
  COMMAND ${QUARVEL_GZIP} -9 -n -c ${debian_src}/changelog > ${debian_bin}/changelog.gz
  DEPENDS ${debian_src}/changelog
  VERBATIM)
add_custom_target(quarvel_debian_files ALL DEPENDS ${debian_bin}/changelog.gz)
install(FILES ${debian_src}/copyright ${debian_bin}/changelog.gz
  DESTINATION ${QUARVEL_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)
install(FILES ${debian_src}/lintian-overrides RENAME quarvel
  DESTINATION share/lintian/overrides COMPONENT Debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VENDOR "Quarvel Developers")
set(CPACK_PACKAGE_CONTACT ${QUARVEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Modula-2 link step for PowerPC AmigaOS 4.x (cross linker)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};Quarvel;Unspecified;/"
  "${CMAKE_BINARY_DIR};Quarvel;Debian;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS binutils-powerpc-linux-gnu)
# A cross build's package is for the architecture that its toolchain file
# names (QUARVEL_DEBIAN_ARCHITECTURE), where dpkg would name the build
# machine's. dpkg-shlibdeps knows only the build machine's libraries, so
# the dependencies on the C and C++ libraries are written here, from the
# newest symbol versions that the programs use: GLIBC_2.34 (64-bit times),
# GCC_3.0 and GLIBCXX_3.4.29 (GCC 11).
if(CMAKE_CROSSCOMPILING)
  if(QUARVEL_DEBIAN_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUARVEL_DEBIAN_ARCHITECTURE})
  else()
    message(WARNING "The toolchain file names no QUARVEL_DEBIAN_ARCHITECTURE: the package "
                    "would be for the build machine's architecture.")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qemu-user, graphviz")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quarvel links a Modula-2 program for PowerPC AmigaOS 4.x from the object
files of its modules. It finds the object file of every module that the
program imports, checks that every importer was compiled against the key of
the module it imports, orders module initialisation after imports, writes
the startup routine and a link script, and runs the GNU assembler and ld
for PowerPC.
.
The package holds the program, a small runtime and library modules for
linking programs that run on Linux under qemu-ppc, and the manual page.")

include(CPack)
