/** @file
 * The census of the running game as the tests read it: the report that WriteCensus would print now, and its totals
 * by line name.
 */
#pragma once

#include "game/Census.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

/** The census as it would be printed now. */
inline std::string CensusReport()
{
	char* text = nullptr;
	size_t size = 0;
	std::FILE* out = open_memstream(&text, &size);
	if (!out)
	{
		return "";
	}
	WriteCensus(out);
	std::fclose(out);
	std::string report(text, size);
	std::free(text);
	return report;
}

/** The total of each line of @p report, by its name. */
inline std::map<std::string, long long> CensusTotals(const std::string& report)
{
	std::map<std::string, long long> totals;
	char name[64];
	long long total = 0;
	for (size_t at = 0; at < report.size(); at = report.find('\n', at) + 1)
	{
		if (std::sscanf(report.c_str() + at, "census %63s %lld", name, &total) == 2)
		{
			totals[name] = total;
		}
		if (report.find('\n', at) == std::string::npos)
		{
			break;
		}
	}
	return totals;
}
