# The web build: the same game for a phone's browser, with Debian's emscripten
# and the libraries web/deps.sh built into MOTOS_WEB_PREFIX. It writes
# motos.js, motos.wasm, motos.worker.js and motos.data (the game's data
# folder) into build-web/game/; tools/web_site.py makes the site of them.
#   emcmake cmake -S . -B build-web -DMOTOS_WEB_PREFIX=DIR

set(MOTOS_WEB_PREFIX "$ENV{MOTOS_WEB_PREFIX}" CACHE PATH "Prefix of the web build's libraries (web/deps.sh)")
if(NOT MOTOS_WEB_PREFIX OR NOT EXISTS "${MOTOS_WEB_PREFIX}/lib")
  message(FATAL_ERROR "MOTOS_WEB_PREFIX (${MOTOS_WEB_PREFIX}) holds no libraries: run web/deps.sh first (./run web build does)")
endif()


# nlohmann-json is headers only: Debian's, without the rest of /usr/include.
# Made once: a new link each configure would rebuild every file that uses it.
if(NOT EXISTS ${MOTOS_WEB_PREFIX}/include/nlohmann/json.hpp AND NOT EXISTS ${CMAKE_BINARY_DIR}/web-include/nlohmann)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web-include)
  file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/web-include/nlohmann SYMBOLIC)
endif()

# Only the prefix's libraries, never the desktop's.
set(ENV{PKG_CONFIG_LIBDIR} "${MOTOS_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)
set(_web_modules SDL2_ttf SDL2_image SDL2_mixer sqlite3 libsodium fribidi sdl2)
set(_web_link "")
# SDL2's add-on libraries when their build wrote no pkg-config file.
set(_web_fallback_SDL2_ttf -lSDL2_ttf -lharfbuzz -lfreetype -lz)
set(_web_fallback_SDL2_image -lSDL2_image -lpng16 -lz)
set(_web_fallback_SDL2_mixer -lSDL2_mixer)
foreach(m ${_web_modules})
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs ${m}
                  OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    if(DEFINED _web_fallback_${m} AND EXISTS ${MOTOS_WEB_PREFIX}/lib/lib${m}.a)
      string(JOIN " " _libs -L${MOTOS_WEB_PREFIX}/lib ${_web_fallback_${m}})
    else()
      message(FATAL_ERROR "the web libraries lack ${m} (pkg-config in ${MOTOS_WEB_PREFIX}/lib/pkgconfig)")
    endif()
  endif()
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  list(APPEND _web_link ${_libs})
endforeach()
# Static libraries in dependency order, each once from its last mention.
list(REVERSE _web_link)
list(REMOVE_DUPLICATES _web_link)
list(REVERSE _web_link)
list(FILTER _web_link EXCLUDE REGEX "^-(pthread|lpthread|lm|lc|ldl|lrt)$")
# Each library by its file: emcc reads -lSDL2, -lSDL2_mixer ... as its own
# ports, which it would download.
set(_web_files "")
foreach(a ${_web_link})
  set(_file "")
  if(a MATCHES "^-l(.+)$")
    set(_file ${MOTOS_WEB_PREFIX}/lib/lib${CMAKE_MATCH_1}.a)
  endif()
  if(_file AND EXISTS ${_file})
    list(APPEND _web_files ${_file})
  elseif(NOT a MATCHES "^-L")
    list(APPEND _web_files ${a})
  endif()
endforeach()
set(_web_link ${_web_files})

set(MOTOS_WEB_DATA_MOUNT /data)  # where the game's data folder appears in the page
set(MOTOS_WEB_COMPILE -pthread -fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)

file(GLOB WEB_SRC CONFIGURE_DEPENDS platform/*.cpp platform/sdl/*.cpp core/*.cpp board/*.cpp shop/*.cpp
     guide/*.cpp services/*.cpp ui/*.cpp game/*.cpp app/*.cpp)
# The balancing simulator starts other programs: a page cannot.
list(REMOVE_ITEM WEB_SRC ${CMAKE_SOURCE_DIR}/app/simulate.cpp ${CMAKE_SOURCE_DIR}/app/sim_bot.cpp)

add_executable(motos ${WEB_SRC})
set_target_properties(motos PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/game)
target_include_directories(motos PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated
  ${CMAKE_BINARY_DIR}/web-include
  ${MOTOS_WEB_PREFIX}/include ${MOTOS_WEB_PREFIX}/include/SDL2 ${MOTOS_WEB_PREFIX}/include/harfbuzz
  ${MOTOS_WEB_PREFIX}/include/freetype2 ${MOTOS_WEB_PREFIX}/include/fribidi)
target_compile_definitions(motos PRIVATE MOTOS_DATA_DIR="${MOTOS_WEB_DATA_MOUNT}" MOTOS_WEB=1)
target_compile_options(motos PRIVATE ${MOTOS_WEB_COMPILE})

# Threads that may be alive at once: a money job, the scene reader, the ad
# SDK's start-up, and one spare. A worker only starts when the page's main
# thread returns to the browser, so each must be there before it is needed;
# past the pool pthread_create fails and a money job runs in place.
set(MOTOS_WEB_THREADS 4)
set(MOTOS_WEB_LINK
  -pthread -fexceptions -mtail-call
  -sPTHREAD_POOL_SIZE=${MOTOS_WEB_THREADS} -sPTHREAD_POOL_SIZE_STRICT=2
  -sALLOW_MEMORY_GROWTH=1 -Wno-pthreads-mem-growth -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=1GB
  -sEXIT_RUNTIME=0 -sMODULARIZE=0 -sINVOKE_RUN=1
  -sENVIRONMENT=web,worker
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,callMain,ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8,addRunDependency,removeRunDependency]"
  "-sEXPORTED_FUNCTIONS=[_main,_malloc,_free]"
  # SDL's audio resume at the first touch and its callbacks, which the linker
  # would drop (from a file: a "$" does not survive the build tool's quoting).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-js-funcs.json
  --preload-file ${CMAKE_BINARY_DIR}/data@${MOTOS_WEB_DATA_MOUNT}
)
file(WRITE ${CMAKE_BINARY_DIR}/web-js-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND MOTOS_WEB_LINK -O1 -g -sASSERTIONS=1)
else()
  # A phone downloads the code: optimised for size (about a tenth smaller than -O2).
  list(APPEND MOTOS_WEB_LINK -Os)
  target_compile_options(motos PRIVATE -Os)
endif()
target_link_options(motos PRIVATE ${MOTOS_WEB_LINK})
# As options, not libraries: CMake would turn the paths back into -l flags.
target_link_options(motos PRIVATE ${_web_link})

# The data folder as packed for a phone (tools/web_data.py: sounds as Ogg).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data.stamp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web_data.py ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/data.stamp
  DEPENDS ${WEB_DATA_FILES} ${CMAKE_SOURCE_DIR}/tools/web_data.py
  COMMENT "Packing the game's data for the web")
add_custom_target(web_data DEPENDS ${CMAKE_BINARY_DIR}/data.stamp)
add_dependencies(motos web_data)
set_property(TARGET motos APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/data.stamp)
