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

# Unity builds: each test program and benchmark compiles its sources in batches, one translation unit a batch. The
# headers are then parsed, and their inline code (GoogleTest's above all, under the sanitizers) emitted, once a batch
# instead of once a file, which halves a clean test build; the test programs are most of its time. A batch of 8
# keeps enough batches for the cores and the rebuild after a change to one file short. Names at file scope
# (anonymous namespaces included) must therefore differ between the files of one program; GCC's
# -Wsubobject-linkage, which takes the files of a batch for headers, does not apply.
option(ORVALE_UNITY "Compile each test program and benchmark in batches of sources" ON)
set(ORVALE_UNITY_BATCH_SIZE 8)
# Files compiled on their own: they define a file-scope name that another file of their program defines too (until
# the two share one definition), or, for FileSystemTest.cpp, GCC 12 inlines them in a batch into a false
# -Wstringop-overflow warning.
set(ORVALE_UNITY_SKIP
	tests/base/DataFileHeaderTest.cpp
	tests/base/DataFileTest.cpp
	tests/base/FileSystemTest.cpp
	tests/base/ObjectArchiveTest.cpp
	tests/render/DeviceEnumerationTest.cpp
	tests/render/Direct3DCompareTest.cpp
	tests/render/Direct3DDrawTest.cpp
	tests/render/Direct3DFixture.cpp
	tests/render/Direct3DVideoTest.cpp
	tests/script/ScriptInstanceTest.cpp
	tests/setup/SetupXvfbTest.cpp
)
function(orvale_unity_build target)
	if(NOT ORVALE_UNITY)
		return()
	endif()
	set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVALE_UNITY_BATCH_SIZE})
	target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
	get_target_property(sources ${target} SOURCES)
	foreach(source ${sources})
		get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
		file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
		if(path IN_LIST ORVALE_UNITY_SKIP)
			set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
		endif()
	endforeach()
endfunction()

# orvale_add_subsystem(<name> SOURCES <files...> [LINKS <libraries...>] [PUBLIC_LINKS <libraries...>])
# Adds src/<name> as the static library <name>; headers are included as "<name>/Header.h" from src/.
# The libraries that hold object classes. Classes register themselves from static initialisers that nothing else
# names, so a program that creates objects from their class ids (mission files, save games, the objects a building or
# unit makes by definition) links these libraries whole.
set(ORVALE_CLASS_LIBRARIES world objects units buildings game level controller scriptapi ai script)
function(orvale_link_classes_whole target)
	set(archives)
	foreach(library ${ORVALE_CLASS_LIBRARIES})
		list(APPEND archives $<TARGET_FILE:${library}>)
	endforeach()
	target_link_libraries(${target} PRIVATE ${ORVALE_CLASS_LIBRARIES})
	target_link_options(${target} PRIVATE LINKER:--whole-archive ${archives} LINKER:--no-whole-archive)
endfunction()

function(orvale_add_subsystem name)
	cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
	add_library(${name} STATIC ${ARG_SOURCES})
	target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
	target_compile_options(${name} PRIVATE ${ORVALE_WARNINGS})
	target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} ${ARG_LINKS})
	# While libraries still link in a loop (scripts/layers.allow), the linker walks the loop six times, so that a
	# program reaching the loop through any one library finds every symbol whichever library it enters by.
	set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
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
	orvale_unity_build(${name})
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
	orvale_unity_build(${name})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)
