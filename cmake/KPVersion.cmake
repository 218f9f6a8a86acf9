# The release's identity, from the project version: the version blocks and the tests
# include the generated kp_version.h, the package files use the same variables.
set(KP_PRODUCT_NAME "KPHelpers")
set(KP_COPYRIGHT "Copyright (C) 2026 The KPHelpers developers")
set(KP_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kp_version.h.in ${KP_GENERATED_DIR}/kp_version.h @ONLY)
