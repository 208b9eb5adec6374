# The engine's modules and the wall around its libraries.
#
# Each module under src/platform/ is a static library that links the outside libraries it owns
# privately. Everything else (the other modules, the game folders) is built with "poison"
# headers ahead of the system ones: including an outside library's header there stops the build
# with a message that names the module that owns it. So the wall is checked by the compiler, not
# by review.

set(INKFALL_POISON_DIR ${CMAKE_BINARY_DIR}/poison)

# Writes a poison copy of every header of a library: <dir>/<name>/<relative path>.
function(ink_poison name owner)
  foreach(spec ${ARGN})
    # spec: real include dir|prefix under which code includes its headers[|header|...]
    string(REPLACE "|" ";" parts "${spec}")
    list(GET parts 0 real)
    list(LENGTH parts n)
    set(prefix "")
    if(n GREATER 1)
      list(GET parts 1 prefix)
    endif()
    if(n GREATER 2)
      list(SUBLIST parts 2 -1 headers)  # only these (the library shares its folder)
    else()
      file(GLOB headers RELATIVE ${real} ${real}/*.h ${real}/*.hpp)
    endif()
    foreach(h ${headers})
      set(rel ${h})
      if(prefix)
        set(rel ${prefix}/${h})
      endif()
      file(WRITE ${INKFALL_POISON_DIR}/${name}/${rel}
        "#error \"<${rel}> is the ${owner} module's own library: use the engine's types from platform/ instead\"\n")
    endforeach()
  endforeach()
endfunction()

find_path(INKFALL_SDL_INCLUDE SDL.h PATH_SUFFIXES SDL2 REQUIRED)
find_path(INKFALL_BOX2D_INCLUDE box2d/box2d.h REQUIRED)
find_path(INKFALL_SQLITE_INCLUDE sqlite3.h REQUIRED)
find_path(INKFALL_CURL_INCLUDE curl/curl.h REQUIRED)
find_path(INKFALL_FONTCONFIG_INCLUDE fontconfig/fontconfig.h REQUIRED)
file(REMOVE_RECURSE ${INKFALL_POISON_DIR})
ink_poison(sdl "render, audio or io" "${INKFALL_SDL_INCLUDE}" "${INKFALL_SDL_INCLUDE}|SDL2")
ink_poison(box2d physics "${INKFALL_BOX2D_INCLUDE}/box2d|box2d")
ink_poison(sqlite store "${INKFALL_SQLITE_INCLUDE}||sqlite3.h|sqlite3ext.h")
ink_poison(curl io "${INKFALL_CURL_INCLUDE}/curl|curl")
ink_poison(fontconfig render "${INKFALL_FONTCONFIG_INCLUDE}/fontconfig|fontconfig")
set(INKFALL_ALL_POISONS sdl box2d sqlite curl fontconfig)

# ink_walled(target ALLOW <poison names the target may use>): puts every other library's poison
# ahead of the system headers.
function(ink_walled target)
  cmake_parse_arguments(W "" "" "ALLOW" ${ARGN})
  foreach(p ${INKFALL_ALL_POISONS})
    if(NOT p IN_LIST W_ALLOW)
      target_include_directories(${target} BEFORE PRIVATE ${INKFALL_POISON_DIR}/${p})
    endif()
  endforeach()
endfunction()

# ink_module(name DEPS <modules> LIBS <private libraries> ALLOW <poison names>)
# Components and passes register from static initialisers, so modules reach every link whole.
function(ink_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;ALLOW" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${name}/*.cpp)
  add_library(inkfall_${name} STATIC ${srcs})
  target_include_directories(inkfall_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(inkfall_${name} PRIVATE ${INKFALL_WARNINGS})
  foreach(dep ${M_DEPS})
    target_link_libraries(inkfall_${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,inkfall_${dep}>")
  endforeach()
  if(M_LIBS)
    target_link_libraries(inkfall_${name} PRIVATE ${M_LIBS})
  endif()
  ink_walled(inkfall_${name} ALLOW ${M_ALLOW})
endfunction()
