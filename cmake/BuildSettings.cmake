# Identifiers compiled into every deliverable. The application and the widget must agree on the
# App Group identifier, so both read it from here.
set(VIMO_BUNDLE_ID "app.vimolink.mac" CACHE STRING "Application bundle identifier (standard defaults domain)")
set(VIMO_APP_GROUP_ID "VL7Q2K9M3X.group.app.vimolink.shared" CACHE STRING "App Group identifier shared with the widget")
set(VIMO_CLOUD_CONTAINER_ID "iCloud.app.vimolink" CACHE STRING "Cloud container identifier")
set(VIMO_KEYCHAIN_SERVICE "app.vimolink.remote" CACHE STRING "Keychain service name of the paired-phone keys")
set(VIMO_WIDGET_KIND "app.vimolink.mac.widget" CACHE STRING "Widget kind")
# The update manifest and the help pages come from here; it must read "https://host/". The default is
# a reserved name that never resolves, so no click leads anyone to a host nobody here controls.
set(VIMO_UPDATE_SITE "https://vimolink.example/" CACHE STRING "Web site of the update manifest and help pages")
if(VIMO_UPDATE_SITE STREQUAL "https://vimolink.app")
  # The earlier default, still in existing build folders' caches.
  set(VIMO_UPDATE_SITE "https://vimolink.example/" CACHE STRING "Web site of the update manifest and help pages" FORCE)
endif()
if(NOT VIMO_UPDATE_SITE MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/$")
  message(FATAL_ERROR "VIMO_UPDATE_SITE must read https://host/ (got \"${VIMO_UPDATE_SITE}\")")
endif()
set(VIMO_VERSION "${PROJECT_VERSION}" CACHE STRING "Marketing version")
set(VIMO_BUILD_NUMBER "1" CACHE STRING "Build number")
