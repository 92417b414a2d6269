# Turns a compiled resource file into a C++ source that defines the module's resource bytes (platform/Resources.h).
# Usage: cmake -DINPUT=<file.res> -DOUTPUT=<file.cpp> -P EmbedResources.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
if(size EQUAL 0)
	message(FATAL_ERROR "${INPUT} is empty")
endif()
# Sixteen bytes to a line keeps the generated source readable for the compiler's diagnostics.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
set(text "// Generated from ${INPUT}; do not edit.\n#include \"platform/Resources.h\"\n\n")
string(APPEND text "alignas(4) const unsigned char OrvaleModuleResources[${size}] = {\n${bytes}};\n")
string(APPEND text "const unsigned int OrvaleModuleResourcesSize = ${size};\n")
file(WRITE ${OUTPUT} "${text}")
