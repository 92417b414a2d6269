/*
 * Picks the headless or the windowed program by the first argument alone.
 */
#include "app/ProgramEntry.h"
#include "app/StartUp.h"

#include <cstring>

int main(int argc, char** argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--headless") == 0)
	{
		return RunHeadlessProgram(argc - 2, argv + 2);
	}
	return RunGameProgram(argc - 1, argv + 1);
}
