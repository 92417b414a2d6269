/*
 * Keeps a table of counters, one row per event and 32 kinds wide, plus the largest unit count
 * noted for each of 16 players, and prints both as text. Events and unit counts come in through
 * two small functions that clamp their index, and a reset zeroes both tables. The report runs a
 * list of line descriptions over the counters; a bit mask picks the kinds that a line adds up, so
 * one event's row can feed several lines. The tables are plain globals without a lock, so counting
 * and reporting must not overlap between threads.
 */
#include "game/Census.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace
{
constexpr i32 Kinds = 32;
constexpr i32 Players = 16;

std::array<std::array<i64, Kinds>, static_cast<size_t>(ECensus::eCount)> Counts{};
std::array<i32, Players> PeakUnits{};

const std::array<i64, Kinds>& CountsOf(ECensus what)
{
	return Counts[static_cast<size_t>(what)];
}

/** One line of the report: the events of @p what of the kinds whose bits @p kinds sets, added; with @p label, the
 * count of each of those kinds after the total. */
struct SCensusLine
{
	const char* name;
	ECensus what;
	u32 kinds;
	const char* label;
};

void WriteLine(std::FILE* out, const char* name, const SCensusLine& line)
{
	// A kind outside the mask reads as 0 for the total and the breakdown alike. With bits 5 and 6
	// set, 2 events of kind 5 and 3 of kind 6 make 5.
	const auto count = [&](i32 kind) { return (line.kinds >> kind) & 1 ? CountsOf(line.what)[kind] : 0; };
	i64 total = 0;
	for (i32 kind = 0; kind < Kinds; ++kind)
	{
		total += count(kind);
	}
	std::fprintf(out, "census %s %lld", name, static_cast<long long>(total));
	// A null label stops the loop before its first round, which leaves the total alone on the
	// line.
	for (i32 kind = 0; line.label && kind < Kinds; ++kind)
	{
		if (count(kind))
		{
			std::fprintf(out, " %s-%d=%lld", line.label, kind, static_cast<long long>(count(kind)));
		}
	}
	std::fprintf(out, "\n");
}

// The builder's job kinds (units/Builder.h) are 2 wall, 3 trench, 4 levelling, 5 and 6 bridge, 7 and 8 tunnel.
const SCensusLine Lines[] = {
	{"anti-air-hits", ECensus::eAntiAirHit, 1, nullptr},
	{"beam-shots", ECensus::eBeamShot, 1, nullptr},
	{"ammunition-refills", ECensus::eAmmoRefill, 1, nullptr},
	{"tower-shots", ECensus::eTowerShot, 1, nullptr},
	{"silo-launches", ECensus::eSiloLaunch, 1, nullptr},
	{"laser-wall-links", ECensus::eLaserWallLink, 1, nullptr},
	{"aircraft-docked", ECensus::eAircraftDocked, 1, nullptr},
	{"jammer-uses", ECensus::eJammerUse, 1, nullptr},
	{"radar-uses", ECensus::eRadarUse, 1, nullptr},
	{"part-exchanges", ECensus::ePartExchange, 1, nullptr},
	{"research-finished", ECensus::eResearch, 0xFFFF, "player"},
	{"bridges", ECensus::eBuilderWork, 1 << 5 | 1 << 6, nullptr},
	{"tunnels", ECensus::eBuilderWork, 1 << 7 | 1 << 8, nullptr},
	{"trenches", ECensus::eBuilderWork, 1 << 3, nullptr},
	{"walls", ECensus::eBuilderWork, 1 << 2, nullptr},
	{"levellings", ECensus::eBuilderWork, 1 << 4, nullptr},
	{"mines-laid", ECensus::eMineLaid, 1, nullptr},
	{"mines-gone-off", ECensus::eMineGoneOff, 1, nullptr},
	{"units-carried", ECensus::eUnitCarried, 1, nullptr},
	{"repairs", ECensus::eRepair, 1, nullptr},
	{"captures", ECensus::eCapture, 1, nullptr},
	{"artefacts-taken", ECensus::eArtefactTaken, 1, nullptr},
	{"tunnel-moves", ECensus::eTunnelMove, 1, nullptr},
	{"water-moves", ECensus::eWaterMove, 1, nullptr},
	{"meteor-rains", ECensus::eWeatherEvent, 1 << 0, nullptr},
	{"winds", ECensus::eWeatherEvent, 1 << 1, nullptr},
	{"calms", ECensus::eWeatherEvent, 1 << 2, nullptr},
};
} // namespace

void Census(ECensus what, i32 index, bool happened)
{
	if (happened && what < ECensus::eCount)
	{
		// An index outside the row goes to its nearest end: 40 counts as kind 31, -1 as kind 0.
		++Counts[static_cast<size_t>(what)][std::clamp(index, 0, Kinds - 1)];
	}
}

void CensusPeakUnits(i32 player, i32 units)
{
	i32& peak = PeakUnits[std::clamp(player, 0, Players - 1)];
	peak = std::max(peak, units);
}

void ResetCensus()
{
	Counts = {};
	PeakUnits = {};
}

void WriteCensus(std::FILE* out)
{
	for (u32 step = 0; step < std::size(CensusFlightNames); ++step)
	{
		char name[64];
		std::snprintf(name, sizeof name, "projectiles-%s", CensusFlightNames[step]);
		// WriteLine prints the name passed beside the description, so the local buffer need only
		// last for this call. Step 2 gives mask 4, which selects kind 2.
		WriteLine(out, name, {"", ECensus::eProjectile, 1u << step, nullptr});
	}
	for (const SCensusLine& line : Lines)
	{
		WriteLine(out, line.name, line);
	}
	i32 peak = 0;
	for (i32 player = 0; player < Players; ++player)
	{
		// The total is the largest peak, not a sum: peaks of 12 and 30 print 30.
		peak = std::max(peak, PeakUnits[player]);
	}
	std::fprintf(out, "census peak-units %d", peak);
	for (i32 player = 0; player < Players; ++player)
	{
		if (PeakUnits[player])
		{
			std::fprintf(out, " player-%d=%d", player, PeakUnits[player]);
		}
	}
	std::fprintf(out, "\n");
}
