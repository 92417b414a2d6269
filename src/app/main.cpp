#include "app/ProgramEntry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--headless") == 0)
	{
		return RunHeadlessProgram(argc - 2, argv + 2);
	}
	std::fprintf(stderr, "usage: orvale --headless LEVEL TICKS\n");
	return 1;
}
