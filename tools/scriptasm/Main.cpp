// orvale_scriptasm: assembles a script from its text form (scriptasm/ScriptAssembler.h) into an .eco file.
//
//   orvale_scriptasm <script text> <output .eco file>

#include "script/ScriptImage.h"
#include "scriptasm/ScriptAssembler.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
	if (argc != 3)
	{
		std::fprintf(stderr, "usage: %s <script text> <output .eco file>\n", argc > 0 ? argv[0] : "scriptasm");
		// Exit code 2 marks wrong usage; 1 marks a failure to read, assemble or write.
		return 2;
	}
	// Binary mode keeps the bytes unchanged; the assembler trims the carriage return of a CRLF
	// line itself.
	std::ifstream input(argv[1], std::ios::binary);
	if (!input)
	{
		std::fprintf(stderr, "scriptasm: cannot read %s\n", argv[1]);
		return 1;
	}
	std::ostringstream text;
	text << input.rdbuf();
	CScriptImage image;
	SScriptAsmHeader header;
	std::string error;
	if (!AssembleScript(text.str(), image, header, error))
	{
		std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
		return 1;
	}
	// AssembleScript also accepts text without a guid line, so the demand is made here, before the
	// output file is opened.
	if (!header.hasGuid)
	{
		std::fprintf(stderr, "%s: an .eco file needs a guid line\n", argv[1]);
		return 1;
	}
	if (!WriteScriptFile(argv[2], image, header))
	{
		std::fprintf(stderr, "scriptasm: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
