# One GoogleTest executable per module, registered with CTest.
#   zentu_add_test(NAME name SOURCES a.cpp b.cpp LIBRARIES lib... [LABELS label...])
function(zentu_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gtest_main)
    include(GoogleTest)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()

# An end-to-end test program that runs the real binary (its path as ZENTU_CAPTURE_BINARY).
#   zentu_add_e2e_test(NAME name SOURCES a.cpp b.cpp)
function(zentu_add_e2e_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES" ${ARGN})
    zentu_add_test(NAME ${T_NAME} SOURCES ${T_SOURCES}
        LIBRARIES zentu_test_support nlohmann_json::nlohmann_json LABELS e2e)
    target_compile_definitions(${T_NAME} PRIVATE
        ZENTU_CAPTURE_BINARY="$<TARGET_FILE:zentu-capture>")
    add_dependencies(${T_NAME} zentu-capture)
endfunction()
