# Resource scripts: compiled with llvm-rc and embedded in a program (platform/Resources.h).
#
# The C compiler's preprocessor runs first and llvm-rc reads its output with /no-preprocess: llvm-rc's own
# preprocessing would call clang, which nothing else in the build needs. Both tools are checked here, when CMake
# configures, so that a missing or unfit one stops the configuration with a message that says what to install,
# not the build with a parse error.

find_program(LLVM_RC_PROGRAM NAMES llvm-rc llvm-rc-16 llvm-rc-15 llvm-rc-14)
if(NOT LLVM_RC_PROGRAM)
	message(FATAL_ERROR "llvm-rc, the resource compiler, was not found. Install the packages that scripts/deps.sh "
		"lists (it is in the package llvm) and configure again.")
endif()

# The preprocessor: the C compiler with -E. -P leaves out line markers, -undef the compiler's own macros (gcc
# defines "linux" and "unix" as 1, which would change those words in the texts); RC_INVOKED is the resource
# compiler's usual define.
set(ORVALE_RC_PREPROCESS ${CMAKE_C_COMPILER} -E -P -undef -xc -DRC_INVOKED)

set(ORVALE_EMBED_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

# One small script that uses #define, through both steps, tells whether the tools work together.
set(probeDir ${CMAKE_BINARY_DIR}/CMakeFiles/OrvaleResourceProbe)
file(MAKE_DIRECTORY ${probeDir})
file(WRITE ${probeDir}/probe.rc "#define ProbeId 1\nSTRINGTABLE\nBEGIN\n\tProbeId \"probe\"\nEND\n")
execute_process(COMMAND ${ORVALE_RC_PREPROCESS} -o ${probeDir}/probe.i.rc ${probeDir}/probe.rc
	RESULT_VARIABLE probeResult OUTPUT_VARIABLE probeOutput ERROR_VARIABLE probeOutput)
if(NOT probeResult EQUAL 0)
	message(FATAL_ERROR "The C preprocessor (${CMAKE_C_COMPILER} -E) failed on a resource script: ${probeResult}\n"
		"${probeOutput}\nInstall the packages that scripts/deps.sh lists and configure again.")
endif()
execute_process(COMMAND ${LLVM_RC_PROGRAM} /no-preprocess /FO ${probeDir}/probe.res -- ${probeDir}/probe.i.rc
	RESULT_VARIABLE probeResult OUTPUT_VARIABLE probeOutput ERROR_VARIABLE probeOutput)
if(NOT probeResult EQUAL 0)
	message(FATAL_ERROR "${LLVM_RC_PROGRAM} cannot compile a preprocessed resource script (/no-preprocess needs "
		"llvm-rc 13 or later): ${probeResult}\n${probeOutput}\nInstall the packages that scripts/deps.sh lists, or "
		"name another llvm-rc with -DLLVM_RC_PROGRAM=<path>, and configure again.")
endif()

# orvale_add_resources(<target> <script.rc> [DEPENDS <files...>])
# Compiles a resource script (UTF-8 text, US English by default; the C preprocessor runs first, so the script may
# #define names and #include headers from its own folder, which DEPENDS should list) and embeds the compiled bytes
# in <target> as the module's resources (platform/Resources.h). A program without this call has no resources.
# The "--" keeps llvm-rc from reading an absolute input path such as /check/... as one of its slash options.
function(orvale_add_resources target script)
	cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
	get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
	get_filename_component(stem ${script} NAME_WE)
	get_filename_component(scriptDir ${script} DIRECTORY)
	set(preprocessed ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}.i.rc)
	set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}.res)
	set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_res.cpp)
	# /I keeps files that the script names (icons, bitmaps) found beside the script.
	add_custom_command(OUTPUT ${res}
		COMMAND ${ORVALE_RC_PREPROCESS} -I ${scriptDir} -o ${preprocessed} ${script}
		COMMAND ${LLVM_RC_PROGRAM} /no-preprocess /C 65001 /L 0x409 /I ${scriptDir} /FO ${res} -- ${preprocessed}
		DEPENDS ${script} ${ARG_DEPENDS}
		BYPRODUCTS ${preprocessed}
		COMMENT "Compiling resources ${stem}.rc for ${target}"
		VERBATIM)
	add_custom_command(OUTPUT ${cpp}
		COMMAND ${CMAKE_COMMAND} -DINPUT=${res} -DOUTPUT=${cpp} -P ${ORVALE_EMBED_RESOURCES}
		DEPENDS ${res} ${ORVALE_EMBED_RESOURCES}
		COMMENT "Embedding resources ${stem}.res in ${target}"
		VERBATIM)
	target_sources(${target} PRIVATE ${cpp})
endfunction()
