# The project's identity in packages and metadata, in one place, and CPack's
# Debian generator (scripts/package.sh runs it on a Release tree).
set(CIPHERDESK_HOMEPAGE "https://example.org/cipherdesk" CACHE STRING
    "The project's home page (AppStream metainfo, the package's Homepage)")
set(CIPHERDESK_APPSTREAM_ID "org.example.cipherdesk" CACHE STRING
    "Reverse-DNS AppStream component id, after the home page's domain")
set(CIPHERDESK_MAINTAINER "cipherdesk developers <cipherdesk@example.org>" CACHE STRING
    "The Debian package's Maintainer field")
# SPDX; the copyright file in packaging/ says the same.
set(CIPHERDESK_LICENSE "LicenseRef-proprietary")

# Every folder the install makes is 0755 whatever the umask, as Debian requires.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CIPHERDESK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt files and short texts")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CIPHERDESK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, so that the window runs natively on a GNOME or KDE
# Wayland session (and at all where there is no XWayland); bash-completion's
# loader, which reads the completion installed for cipherdesk-cli.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, bash-completion")
# libmagic is loaded when it is needed (sense/file_type.cpp), so no library
# dependency shows it; it brings its compiled database (libmagic-mgc).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmagic1")
# GNOME Files shows "加密" / "解密" only with nautilus-python.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description under the summary line; CPack begins each line
# with a space, and a lone "." is an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "cipherdesk encrypts whole files and short texts with RC4 under a session key
that is either drawn at random, and then travels with the data wrapped with
RSA under your own key-exchange key, or derived from a password.
.
The package holds the window program cipherdesk (Qt 6, Traditional Chinese
texts) and the command line program cipherdesk-cli. Keep a backup of your
key container in ~/.local/share/cipherdesk/keys: without it, data encrypted
without a password cannot be decrypted.")
include(CPack)
