# The programs around the back end: the embedded front-end, the development server and
# the desktop program.
enable_language(ASM)
find_package(Threads REQUIRED)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
if(NOT HTTPLIB_FOUND)
  message(FATAL_ERROR "cpp-httplib is missing: run scripts/install-deps.sh")
endif()

# ---- The embedded front-end ----
# Every file of ui/dist is packed into the program. The packing step runs at every build
# and packs again only when the folder's fingerprint changed (see tools/pack_assets.cpp),
# so a front-end rebuilt, renamed or removed at any time is always picked up.
set(ZARVO_UI_DIST ${CMAKE_SOURCE_DIR}/ui/dist CACHE PATH "The built front-end that the programs embed")
set(ZARVO_ASSETS_DIR ${CMAKE_BINARY_DIR}/generated/assets)

add_executable(pack_assets tools/pack_assets.cpp)
target_include_directories(pack_assets PRIVATE src)
target_link_libraries(pack_assets PRIVATE PkgConfig::BROTLI Threads::Threads)

add_custom_target(
  zarvo_pack_assets
  COMMAND pack_assets ${ZARVO_UI_DIST} ${ZARVO_ASSETS_DIR}
  BYPRODUCTS ${ZARVO_ASSETS_DIR}/asset_table.cpp ${ZARVO_ASSETS_DIR}/assets_blob.S ${ZARVO_ASSETS_DIR}/assets.bin
  DEPENDS pack_assets
  VERBATIM)
# The assembler pulls the blob in with .incbin, which no dependency scanner sees.
set_source_files_properties(${ZARVO_ASSETS_DIR}/assets_blob.S PROPERTIES OBJECT_DEPENDS
                                                                         ${ZARVO_ASSETS_DIR}/assets.bin)

add_library(zarvo_assets STATIC src/shell/assets.cpp ${ZARVO_ASSETS_DIR}/asset_table.cpp
                                ${ZARVO_ASSETS_DIR}/assets_blob.S)
target_include_directories(zarvo_assets PUBLIC src)
target_link_libraries(zarvo_assets PUBLIC zarvo_core PkgConfig::BROTLI)
add_dependencies(zarvo_assets zarvo_pack_assets)

# ---- The loopback development server ----
add_executable(zarvo-devserver src/devserver/main.cpp src/devserver/dev_server.cpp src/devserver/bounded_server.cpp)
target_link_libraries(zarvo-devserver PRIVATE zarvo_core zarvo_assets PkgConfig::HTTPLIB Threads::Threads)

# ---- The desktop program ----
if(ZARVO_DESKTOP)
  # Xlib itself for the locked kiosk, which asks a window manager with layers of its own for the
  # one over its taskbar (src/shell/kiosk_hold.cpp).
  pkg_check_modules(WEBKIT IMPORTED_TARGET webkit2gtk-4.1>=2.40 gtk+-3.0 gtk+-unix-print-3.0 x11)
  if(WEBKIT_FOUND)
    # The scripts the program gives its pages, each a file of src/shell/page/ compiled in as a
    # string (see src/shell/page_scripts.hpp).
    set(page_scripts)
    foreach(script IN ITEMS bridge startup_report desk)
      set(embedded ${CMAKE_BINARY_DIR}/generated/page/${script}_script.cpp)
      add_custom_command(
        OUTPUT ${embedded}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/src/shell/page/${script}.js -DOUTPUT=${embedded}
                -DNAME=${script}_script -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
        DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/page/${script}.js ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
        VERBATIM)
      list(APPEND page_scripts ${embedded})
    endforeach()
    add_executable(zarvo src/shell/main.cpp src/shell/desktop_shell.cpp src/shell/page_protocol.cpp
                   src/shell/view_policies.cpp src/shell/command_bridge.cpp src/shell/reply_handover.cpp
                   src/shell/page_part.cpp src/shell/startup_report.cpp src/shell/desk_actions.cpp
                   src/shell/printing.cpp ${page_scripts})
    # The locked kiosk's hold on the screen, the page brought back when its process ends, a
    # second start on the same club file, and a start refused.
    target_sources(zarvo PRIVATE src/shell/kiosk_hold.cpp src/shell/page_recovery.cpp src/shell/stopped_page.cpp
                                 src/shell/running_window.cpp src/shell/window_socket.cpp src/shell/second_start.cpp
                                 src/shell/start_refusal.cpp)
    target_link_libraries(zarvo PRIVATE zarvo_core zarvo_assets PkgConfig::WEBKIT Threads::Threads)
    # The program's part inside WebKit's web process, in a folder beside the program.
    pkg_check_modules(WEBKIT_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
    add_library(zarvo-page MODULE src/shell/page_extension.cpp)
    target_include_directories(zarvo-page PRIVATE src config)
    target_link_libraries(zarvo-page PRIVATE PkgConfig::WEBKIT_EXTENSION)
    set_target_properties(zarvo-page PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web-process
                                                UNITY_BUILD OFF)
    # Loaded into WebKit's own process, which no sanitizer runtime comes first in.
    set_target_properties(zarvo-page PROPERTIES COMPILE_OPTIONS "-fvisibility=hidden" LINK_OPTIONS "")
    add_dependencies(zarvo zarvo-page)
    target_compile_definitions(zarvo PRIVATE ZARVO_PAGE_PART_FILE="$<TARGET_FILE_NAME:zarvo-page>")
  else()
    message(WARNING "webkit2gtk-4.1 (2.40 or newer) and GTK 3 were not found: the desktop program is not built")
  endif()
endif()

# The tests are defined after this file is read; link them once they exist.
function(zarvo_link_program_tests)
  if(TARGET zarvo-tests)
    target_link_libraries(zarvo-tests PRIVATE zarvo_assets)
    # The desktop program's parts that need no GTK.
    target_sources(zarvo-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/shell/stopped_page.cpp
                                       ${CMAKE_SOURCE_DIR}/src/shell/window_socket.cpp)
    add_dependencies(zarvo-tests zarvo-devserver)
    target_compile_definitions(zarvo-tests PRIVATE ZARVO_DEVSERVER_PATH="$<TARGET_FILE:zarvo-devserver>")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zarvo_link_program_tests)
