# The private PostgreSQL server of the tests: ctest starts it before the tests that need it and
# stops it after them, also when one fails (a fixture). Its folder is short and under /tmp: the
# server runs as an unprivileged user when the tests run as root and must reach it, and a socket
# path is short. Included by every test folder with server tests: each gets the properties, the
# fixture itself is defined once.
string(MD5 KORVA_BUILD_HASH "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${KORVA_BUILD_HASH}" 0 10 KORVA_BUILD_HASH)
set(KORVA_TEST_SERVER_DIR "/tmp/korva-test-server-${KORVA_BUILD_HASH}" CACHE PATH
    "Folder of the private server the tests start")

get_property(KORVA_TEST_SERVER_DEFINED GLOBAL PROPERTY KORVA_TEST_SERVER_DEFINED)
if(NOT KORVA_TEST_SERVER_DEFINED)
  set_property(GLOBAL PROPERTY KORVA_TEST_SERVER_DEFINED ON)
  add_test(NAME server_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-cluster start ${KORVA_TEST_SERVER_DIR})
  # Removed, not only stopped: each run starts from a new server and leaves none behind.
  add_test(NAME server_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-cluster remove ${KORVA_TEST_SERVER_DIR})
  set_tests_properties(server_start PROPERTIES FIXTURES_SETUP korva_test_server TIMEOUT 120)
  set_tests_properties(server_stop PROPERTIES FIXTURES_CLEANUP korva_test_server TIMEOUT 120)
endif()
# What a test needs to reach the server.
set(KORVA_TEST_SERVER_PROPERTIES
    FIXTURES_REQUIRED korva_test_server
    ENVIRONMENT "KORVA_TEST_SERVER_DIR=${KORVA_TEST_SERVER_DIR}")
