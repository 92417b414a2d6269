# Build helpers shared by every folder: one call adds a subsystem library, a test program or a benchmark.

set(ORVALE_WARNINGS -Wall -Wextra)
if(ORVALE_WERROR)
	list(APPEND ORVALE_WARNINGS -Werror)
endif()

if(ORVALE_SANITIZE)
	add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
	add_link_options(-fsanitize=address,undefined)
endif()

# orvale_add_subsystem(<name> SOURCES <files...> [LINKS <libraries...>] [PUBLIC_LINKS <libraries...>])
# Adds src/<name> as the static library <name>; headers are included as "<name>/Header.h" from src/.
function(orvale_add_subsystem name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
	add_library(${name} STATIC ${ARG_SOURCES})
	target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
	target_compile_options(${name} PRIVATE ${ORVALE_WARNINGS})
	target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} ${ARG_LINKS})
endfunction()

# The environment of every test, in front of a test program's own ENVIRONMENT. Mesa keeps its shader cache in the
# build folder: by default it writes below the account's home folder, which it takes from the password database, so
# another HOME does not move it.
set(ORVALE_TEST_ENVIRONMENT MESA_SHADER_CACHE_DIR=${PROJECT_BINARY_DIR}/mesa_shader_cache)

# orvale_add_test(<name> SOURCES <files...> [LINKS <libraries...>] [ENVIRONMENT <VAR=value...>])
# Adds one GoogleTest program and registers it with CTest as a single test per test case.
function(orvale_add_test name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
	target_compile_options(${name} PRIVATE ${ORVALE_WARNINGS})
	target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
	include(GoogleTest)
	gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
	# gtest_discover_tests writes its PROPERTIES into the generated test script one list element at a time, which
	# splits an environment of several entries. A script of our own, read by CTest after the discovered tests, sets
	# the whole list on every test the discovery listed (a name with square brackets is left out of that list).
	set(environment ${ORVALE_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
	set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
	file(WRITE ${script}
		"if(${name}_TESTS)\n"
		"\tset_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
		"endif()\n")
	set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# orvale_add_bench(<name> SOURCES <files...> [LINKS <libraries...>])
function(orvale_add_bench name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
	target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)
