# Installation and the Debian package. Included at the end of the top-level
# CMakeLists.txt, after every folder has been added: a program is installed
# only when its target exists, so a tree without one of the optional programs
# (the morphology server, the language-model tools) still installs and packs.
include(GNUInstallDirs)

# Installing and packing take what is built and build nothing themselves:
# `make install` and `make package` build first, and the package test runs
# CPack on a tree that `make test` has just built.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(REFINE_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/refine)

# Programs, with their manual pages.
foreach(program refine transfer-engine morph-server lm-import lm-score)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(EXISTS ${CMAKE_SOURCE_DIR}/man/${program}.1)
      install(FILES ${CMAKE_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/man/trf.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# Example data: the bundled example always, the English-Spanish pair and the
# morphology server's tag tables when the tree has them.
foreach(dir examples/example examples/en-es morph/tags)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
    get_filename_component(parent ${dir} DIRECTORY)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} DESTINATION ${REFINE_SHARE_DIR}/${parent}
            USE_SOURCE_PERMISSIONS)
  endif()
endforeach()
# The stand-in log pre-processing script refine runs on the example's logs.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/PreProcessLogFiles.pl
        DESTINATION ${REFINE_SHARE_DIR}/tools)

# The Debian package (make package, or cpack -G DEB in the build tree).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME refine)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "refine developers")
set(CPACK_PACKAGE_CONTACT "refine developers <refine@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "grammar and lexicon refinement for a rule-based transfer translation system")
set(CPACK_PACKAGE_DESCRIPTION
    "refine improves the grammar and lexicon of a unification-based transfer\n\
translation system from users' corrections. The package holds refine, the\n\
transfer engine shell and its tools, their manual pages and an example.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Library dependencies as Debian package names, found from the programs by
# dpkg-shlibdeps when it is there; perl runs the log pre-processing script.
find_program(REFINE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(REFINE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "perl")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, zlib1g, perl")
endif()
include(CPack)
