#include "setup/CommandLine.h"
#include "setup/SetupProgram.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
	if (SetupStartUp() == 0)
	{
		return 1;
	}
	// The program's arguments are the command line to start after OK, normally the game's path.
	const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
	const std::string commandLine = JoinCommandLine(arguments);
	const int exitCode = SetupMain(commandLine.c_str());
	SetupShutDown();
	return exitCode;
}
