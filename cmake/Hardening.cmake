# The hardening Debian builds its own packages with (dpkg-buildflags), for the programs and
# every library they are made of: the C library's checked forms of the string and memory
# calls, and the relocations bound at start and made read-only. The tests' own code keeps
# the plain calls, since their preloaded seams define those very functions. Not under the
# sanitizers, whose own checks of those calls it would hide.
if(UNIX AND NOT APPLE AND NOT CLOAKWING_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Only the folders this build configured: the window's is left out without the window.
  get_directory_property(configured DIRECTORY ${PROJECT_SOURCE_DIR} SUBDIRECTORIES)
  foreach(folder IN LISTS configured)
    get_filename_component(name ${folder} NAME)
    if(NOT name MATCHES "^(core|cli|ui)$")
      continue()
    endif()
    get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(kind ${target} TYPE)
      if(kind STREQUAL "STATIC_LIBRARY" OR kind STREQUAL "EXECUTABLE")
        # The checked forms need the optimiser; without it the C library only warns.
        target_compile_definitions(${target} PRIVATE
          $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
      endif()
      if(kind STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE LINKER:-z,relro,-z,now)
      endif()
    endforeach()
  endforeach()
endif()
