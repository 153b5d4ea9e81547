# What `make install` puts where, and the Debian package `make package` makes of it.

install(TARGETS kelvo kelvo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# bash-completion loads completions on demand from here, under any prefix on XDG_DATA_DIRS.
install(FILES ${PROJECT_SOURCE_DIR}/completions/kelvo.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kelvo)
# zsh on Debian reads packaged completions from vendor-completions and a local
# administrator's from /usr/local/share/zsh/site-functions. The prefix is only known when
# installing; cpack installs into a staging directory's usr.
install(CODE "set(kelvo_zsh_completion \"${PROJECT_SOURCE_DIR}/completions/_kelvo\")")
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "/usr$")
    set(kelvo_zsh_dir vendor-completions)
  else()
    set(kelvo_zsh_dir site-functions)
  endif()
  file(INSTALL "${kelvo_zsh_completion}"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/share/zsh/${kelvo_zsh_dir}")
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kelvo developers <kelvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "container image builder on top of buildah")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "kelvo builds container images from Dockerfiles, from KImagefiles (its own YAML build "
    "format) and from built-in runtime templates, running buildah one step at a time. "
    "kelvo-cli is the full-screen terminal program; kelvo prints progress line by line "
    "for scripts and CI.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
# dpkg-shlibdeps names the libraries the programs really link (libyaml, ICU, fmt, the C++
# runtime) at their Debian package names; buildah is run, not linked, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "buildah (>= 1.28)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
