// orvale_databuilder: writes the sample data folder and the machine registry file that names it.
//
//   orvale_databuilder <data folder> <machine registry file> [<output folder>]
//
// The output folder, when given, is named as the OutputDir of the registry file: where the game writes profiles,
// saves and screenshots (without it, the game's working folder).

#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "databuilder/SkirmishMaps.h"

#include <cstdio>

int main(int argc, char** argv)
{
	if (argc != 3 && argc != 4)
	{
		std::fprintf(stderr, "usage: %s <data folder> <machine registry file> [<output folder>]\n",
					 argc > 0 ? argv[0] : "databuilder");
		return 2;
	}
	CDataSet data(argv[1]);
	BuildSampleData(data);
	AddSkirmishMaps(data);
	data.WriteArchives();
	data.WriteMachineRegistry(argv[2], argc == 4 ? argv[3] : "");
	if (data.GetFailures() != 0)
	{
		std::fprintf(stderr, "databuilder: %d file(s) could not be written under %s\n", data.GetFailures(),
					 data.GetRoot().c_str());
		return 1;
	}
	std::printf("databuilder: wrote the sample data set to %s and the registry file %s that names it as the game's "
				"data folder\n",
				data.GetRoot().c_str(), argv[2]);
	return 0;
}
