# Build helpers shared by every folder: one call adds a subsystem library, a test program or a benchmark.

set(ORVALE_WARNINGS -Wall -Wextra)
if(ORVALE_WERROR)
	list(APPEND ORVALE_WARNINGS -Werror)
endif()

if(ORVALE_FUZZ)
	# Everything is built with the fuzzer's coverage instrumentation and the sanitizers; the fuzz targets alone link
	# libFuzzer's main (fuzz/CMakeLists.txt).
	if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
		message(FATAL_ERROR "ORVALE_FUZZ needs clang (CC=clang CXX=clang++)")
	endif()
	add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
		-fno-sanitize-recover=undefined)
	add_link_options(-fsanitize=address,undefined)
elseif(ORVALE_SANITIZE)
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
	if(ARG_ENVIRONMENT)
		# gtest_discover_tests writes its PROPERTIES into the generated test script one list element at a time, which
		# splits an environment of several entries. A script of our own, read by CTest after the discovered tests, sets
		# the whole list on every test the discovery listed (a name with square brackets is left out of that list).
		set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
		file(WRITE ${script}
			"if(${name}_TESTS)\n"
			"\tset_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
			"endif()\n")
		set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
	endif()
endfunction()

# orvale_add_bench(<name> SOURCES <files...> [LINKS <libraries...>])
function(orvale_add_bench name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
	target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# orvale_add_resources(<target> <script.rc> [DEPENDS <files...>])
# Compiles a resource script with llvm-rc (UTF-8 text, US English by default; the C preprocessor runs first, so the
# script may #include headers from its own folder, which DEPENDS should list) and embeds the compiled bytes in
# <target> as the module's resources (platform/Resources.h). A program without this call has no resources.
# The "--" keeps llvm-rc from reading an absolute input path such as /check/... as one of its slash options.
find_program(LLVM_RC_PROGRAM NAMES llvm-rc llvm-rc-14 llvm-rc-15 llvm-rc-16 REQUIRED)
function(orvale_add_resources target script)
	cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
	get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
	get_filename_component(stem ${script} NAME_WE)
	get_filename_component(scriptDir ${script} DIRECTORY)
	set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}.res)
	set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_res.cpp)
	add_custom_command(OUTPUT ${res}
		COMMAND ${LLVM_RC_PROGRAM} /C 65001 /L 0x409 /I ${scriptDir} /FO ${res} -- ${script}
		DEPENDS ${script} ${ARG_DEPENDS}
		COMMENT "Compiling resources ${stem}.rc for ${target}"
		VERBATIM)
	add_custom_command(OUTPUT ${cpp}
		COMMAND ${CMAKE_COMMAND} -DINPUT=${res} -DOUTPUT=${cpp} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
		DEPENDS ${res} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
		COMMENT "Embedding resources ${stem}.res in ${target}"
		VERBATIM)
	target_sources(${target} PRIVATE ${cpp})
endfunction()
