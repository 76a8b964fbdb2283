# Shared compile settings for every target of the project.
add_library(vimo_compile_options INTERFACE)
# Shadowed names are warned of in the code that ships. A test body is a member of its fixture, and a
# local named after the fixture's member it stands for reads well there: folders that set
# VIMO_TEST_CODE (tests/, bench/) leave -Wshadow out.
define_property(TARGET PROPERTY VIMO_TEST_CODE INHERITED)
define_property(DIRECTORY PROPERTY VIMO_TEST_CODE INHERITED)
target_compile_options(vimo_compile_options INTERFACE -Wall -Wextra -Wpedantic
  $<$<NOT:$<BOOL:$<TARGET_PROPERTY:VIMO_TEST_CODE>>>:-Wshadow> -Wnon-virtual-dtor -Woverloaded-virtual
  -Wsuggest-override)
if(VIMO_WERROR)
  target_compile_options(vimo_compile_options INTERFACE -Werror)
endif()
if(VIMO_SANITIZE)
  target_compile_options(vimo_compile_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vimo_compile_options INTERFACE -fsanitize=address,undefined)
  # clang 14 cannot place the function-type check's prologue on a coroutine's split parts ("Cannot
  # represent a difference across sections"). GCC has no such check, so the test tree lacks it too.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(vimo_compile_options INTERFACE -fno-sanitize=function)
  endif()
endif()
# A program or plug-in records only the shared libraries it calls: the platform library links every
# system library, and one that draws cards must not load the sound server's or the database's.
target_link_options(vimo_compile_options INTERFACE LINKER:--as-needed)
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

# vimo_separate_moc(<target> <sources>): the meta-object code of each header's classes in an
# object of its own. AUTOMOC compiles all of a library's into one object, so a program that uses
# one QObject of the library would link every other one, and through them every system library
# they call. Each header must then be complete on its own for moc's code. A header that gains
# Q_OBJECT later is still handled by AUTOMOC until the next configure.
function(vimo_separate_moc target sources)
  set(headers "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      file(STRINGS ${source} marks REGEX "^[ \t]*(Q_OBJECT|Q_GADGET)")
      if(marks)
        list(APPEND headers ${source})
      endif()
    endif()
  endforeach()
  if(headers)
    set_source_files_properties(${headers} PROPERTIES SKIP_AUTOMOC ON)
    qt_wrap_cpp(mocs ${headers} TARGET ${target} OPTIONS -nw)
    target_sources(${target} PRIVATE ${mocs})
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
