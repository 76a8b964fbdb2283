# Shared compile settings for every target of the project.
add_library(vimo_compile_options INTERFACE)
target_compile_options(vimo_compile_options INTERFACE -Wall -Wextra -Wpedantic)
if(VIMO_WERROR)
  target_compile_options(vimo_compile_options INTERFACE -Werror)
endif()
if(VIMO_SANITIZE)
  target_compile_options(vimo_compile_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vimo_compile_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(vimo_compile_options INTERFACE
  QT_NO_KEYWORDS QT_NO_URL_CAST_FROM_STRING QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER)

# vimo_track_sources(<target>): re-runs moc whenever the target's file list changes. With Ninja the
# autogen step only watches the headers it parsed last time, so a Q_OBJECT header that a glob adds
# to an existing target would get no meta-object code and the link would fail. Removing the
# autogen stamp at configure time makes Ninja run moc again.
function(vimo_track_sources target)
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(listing_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
  set(previous "")
  if(EXISTS ${listing_file})
    file(READ ${listing_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${listing_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# vimo_module(<name> DEPENDS <targets...> [EXCLUDE <regex>])
# One static library per module folder, named vimo_<name>, made of every .cpp and .h below the
# folder; includes are rooted at the project ("model/device_snapshot.h").
function(vimo_module name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(vimo_${name} STATIC ${sources})
  target_include_directories(vimo_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(vimo_${name} PUBLIC ${ARG_DEPENDS} PRIVATE vimo_compile_options)
  vimo_track_sources(vimo_${name})
endfunction()
