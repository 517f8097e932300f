# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The manual page, and the Debian package `cmake --build build --target package` writes
# (quorbit_<version>_<arch>.deb) from the same install rules `cmake --install` follows.
if(APPLE)
  return()
endif()

set(quorbit_linux ${CMAKE_SOURCE_DIR}/Resources/linux)
set(QUORBIT_HOMEPAGE "https://www.velmora.de/" CACHE STRING "Quorbit's web page, for the package")

# Debian wants compressed manual pages and documents; -n keeps the file's name and time
# out of the archive so the same input gives the same bytes.
find_program(QUORBIT_GZIP gzip REQUIRED)
find_program(QUORBIT_SCDOC scdoc)
if(NOT QUORBIT_SCDOC)
  message(FATAL_ERROR "scdoc turns the manual page's source into a manual page; "
                      "scripts/install-deps installs it")
endif()

# The manual pages (the app's, its agent's and its watcher's): scdoc sources with the build's values
# in, turned into troff. scdoc dates a page from SOURCE_DATE_EPOCH when it is set.
set(quorbit_man_dir ${CMAKE_BINARY_DIR}/man)
set(quorbit_man_pages)
foreach(page quorbit quorbit-agent quorbit-watcher)
  configure_file(${quorbit_linux}/${page}.1.scd.in ${quorbit_man_dir}/${page}.1.scd @ONLY)
  add_custom_command(
    OUTPUT ${quorbit_man_dir}/${page}.1 ${quorbit_man_dir}/${page}.1.gz
    COMMAND sh -c "\"$1\" < \"$2\" > \"$3\" && \"$4\" -9nc \"$3\" > \"$3.gz\"" sh
            ${QUORBIT_SCDOC} ${quorbit_man_dir}/${page}.1.scd ${quorbit_man_dir}/${page}.1
            ${QUORBIT_GZIP}
    DEPENDS ${quorbit_man_dir}/${page}.1.scd
    COMMENT "Writing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND quorbit_man_pages ${quorbit_man_dir}/${page}.1.gz)
endforeach()
add_custom_target(quorbit_manual ALL DEPENDS ${quorbit_man_pages})
install(FILES ${quorbit_man_pages} DESTINATION share/man/man1)

# What only a Debian package carries: the copyright file and the changelog. CPack adds them to its staging folder; `cmake --install` leaves them out, so
# a folder of the app's own holds only the app (the move offer relies on that).
string(TIMESTAMP quorbit_year "%Y" UTC)
set(QUORBIT_COPYRIGHT_YEARS "${quorbit_year}")
string(TIMESTAMP QUORBIT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(quorbit_debian_dir ${CMAKE_BINARY_DIR}/debian)
configure_file(${quorbit_linux}/debian/copyright.in ${quorbit_debian_dir}/copyright @ONLY)
configure_file(${quorbit_linux}/debian/changelog.in ${quorbit_debian_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${quorbit_debian_dir}/changelog.gz
  COMMAND ${QUORBIT_GZIP} -9nkf ${quorbit_debian_dir}/changelog
  DEPENDS ${quorbit_debian_dir}/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(quorbit_debian_files ALL DEPENDS ${quorbit_debian_dir}/changelog.gz)
set(quorbit_debian_files
    "${quorbit_debian_dir}/copyright|share/doc/quorbit"
    "${quorbit_debian_dir}/changelog.gz|share/doc/quorbit")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(quorbit_add_debian_files ${CMAKE_BINARY_DIR}/cpack/add_debian_files.cmake)
configure_file(${CMAKE_SOURCE_DIR}/cmake/add_debian_files.cmake.in ${quorbit_add_debian_files}
               @ONLY)
set(CPACK_INSTALL_SCRIPTS ${quorbit_add_debian_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorbit)
set(CPACK_PACKAGE_VENDOR "${QUORBIT_AUTHOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${QUORBIT_AUTHOR} <${QUORBIT_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keeps a dynamic-DNS hostname pointed at the public IPv4 address")
# Lines of at most 79 characters: the package tools indent each by one.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorbit is a desktop application that keeps one dynamic-DNS hostname
pointed at the public IPv4 address of the computer it runs on. It supports
eleven DNS providers, among them Dyn, No-IP, DuckDNS, FreeDNS, Hurricane
Electric and Cloudflare. A timer of the user's systemd session repeats the
update at a fixed interval while the window is closed, and a tools window
resolves, pings, digs and looks up a hostname. Passwords are kept in the
desktop's Secret Service.")
# Debian ships binaries without their debugging sections.
set(CPACK_STRIP_FILES ON)
# Folders the package creates are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORBIT_AUTHOR} <${QUORBIT_CONTACT}>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORBIT_HOMEPAGE}")
# The libraries come from the binary and the modules themselves; the tools Quorbit
# runs are named here. bash is essential, so only a version says anything: the lines the
# app and its agent run are written for and tested with bash 5. dig lives in
# bind9-dnsutils since Debian 11; releases before it have it in dnsutils, now only a
# transitional package. The agent is a timer of the user's systemd (systemctl) and tells
# the desktop of changes with notify-send (libnotify-bin); it reads the machine's IPv6
# address with ip (iproute2, "important" but not in every minimal image). What else the
# lines use (sed, mktemp, head, ...) comes with every Debian system.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG images (logos, lights) are read by Qt's SVG plugin, loaded at run time where
# shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "bash (>= 5.0), curl, bind9-dnsutils | dnsutils, iputils-ping, whois, iproute2, systemd, libnotify-bin, libqt6svg6")
# Without a Secret Service the app still runs but cannot keep the password; without
# xdg-open Qt may find no browser for a provider's sign-up page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Resolve every symbol at start, so the whole relocation table can be read-only
# (Debian's hardening asks for it together with RELRO, which the linker does by default).
target_link_options(quorbit PRIVATE LINKER:-z,now)
target_link_options(quorbit-agent PRIVATE LINKER:-z,now)
target_link_options(quorbit-watcher PRIVATE LINKER:-z,now)
target_link_options(quorbit_address_chart PRIVATE LINKER:-z,now)
include(CPack)
