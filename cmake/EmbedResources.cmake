# Turns a compiled resource file into a C++ source that registers its bytes as the module's resources.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include \"platform/Resources.h\"\n\n")
file(APPEND ${OUTPUT} "alignas(4) static const unsigned char moduleResourceBytes[${size}] = {${bytes}};\n")
file(APPEND ${OUTPUT} "const unsigned char* const ModuleResourceData = moduleResourceBytes;\n")
file(APPEND ${OUTPUT} "const unsigned long ModuleResourceSize = ${size};\n")
