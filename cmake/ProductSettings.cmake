# Product settings: fixed values of the product, compiled into one header.
set(PELORA_ACCOUNT_SERVICE_BASE_URL "https://account.orvo.com" CACHE STRING "Base address of the account service (HTTPS origin)")
set(PELORA_WEBSITE_URL "https://www.orvo.com" CACHE STRING "The maker's web site")
set(PELORA_WEBSITE_DOMAIN "www.orvo.com" CACHE STRING "The maker's web site as displayed")
set(PELORA_SUPPORT_MAIL "support@orvo.com" CACHE STRING "Support mail address")
set(PELORA_DRIVER_PAGE_ID "pf_preview" CACHE STRING "Identifier of the driver page")
set(PELORA_COPYRIGHT_HOLDER "ORVO" CACHE STRING "Copyright holder")
set(PELORA_APPLICATION_NAME "Pelora" CACHE STRING "Application (product) name")
set(PELORA_PACKAGE_NAME "pelora" CACHE STRING "Package (internal) name")
# Development builds may point the app at another account service and trust an
# extra CA through the environment; release builds ignore those variables.
option(PELORA_DEVELOPMENT_OVERRIDES "Honour PELORA_ACCOUNT_SERVICE_URL and PELORA_EXTRA_CA_FILE" ON)

if(PELORA_DEVELOPMENT_OVERRIDES)
  set(PELORA_DEVELOPMENT_OVERRIDES_BOOL true)
else()
  set(PELORA_DEVELOPMENT_OVERRIDES_BOOL false)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/pelora/product_settings.h @ONLY)
add_library(pelora_product_settings INTERFACE)
target_include_directories(pelora_product_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
