# vimo_desktop_session: the private desktop that the built application runs on in the end-to-end
# test and the launch benchmark (Xvfb, a private bus, private folders), the outside view of its
# window through Xlib and XTest, and a window that reads typed text. Included by tests/ and bench/,
# made once.
if(NOT TARGET vimo_desktop_session)
  set(VIMO_DESKTOP_SESSION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/private_bus.cpp ${CMAKE_CURRENT_LIST_DIR}/private_bus.h
    ${CMAKE_CURRENT_LIST_DIR}/private_desktop.cpp ${CMAKE_CURRENT_LIST_DIR}/private_desktop.h
    ${CMAKE_CURRENT_LIST_DIR}/process_stat.cpp ${CMAKE_CURRENT_LIST_DIR}/process_stat.h
    ${CMAKE_CURRENT_LIST_DIR}/x_display_client.cpp ${CMAKE_CURRENT_LIST_DIR}/x_display_client.h
    ${CMAKE_CURRENT_LIST_DIR}/x_text_window.cpp ${CMAKE_CURRENT_LIST_DIR}/x_text_window.h
    ${CMAKE_CURRENT_LIST_DIR}/xvfb_server.cpp ${CMAKE_CURRENT_LIST_DIR}/xvfb_server.h)
  add_library(vimo_desktop_session STATIC ${VIMO_DESKTOP_SESSION_SOURCES})
  target_include_directories(vimo_desktop_session PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vimo_desktop_session PUBLIC Qt6::Core Qt6::Gui Qt6::DBus PRIVATE PkgConfig::X11
    vimo_compile_options)
endif()
