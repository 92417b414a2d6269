// The level's spawner list and the list of artefacts waiting to come back.
#include "level/ArtefactMaker.h"
#include "level/LevelMap.h"
#include "level/LevelSpawner.h"

ArtefactMakerFunction ArtefactMaker = nullptr;

void CLevelMap::AddSpawner(CLevelSpawner* spawner)
{
	if (!spawner || spawners.size() >= eMaxSpawners)
	{
		return;
	}
	spawner->AddRef();
	spawners.push_back(spawner);
}

void CLevelMap::TickSpawners()
{
	// A spawner may start another one during its tick: the list grows behind the ones counted here, and the new
	// spawner waits for the next pass. Those that stay are moved down over the dropped ones in one sweep.
	const size_t counted = spawners.size();
	size_t kept = 0;
	for (size_t i = 0; i < counted; ++i)
	{
		CLevelSpawner* spawner = spawners[i];
		if (spawner->Tick(this))
		{
			spawners[kept++] = spawner;
			continue;
		}
		spawner->Release();
	}
	spawners.erase(spawners.begin() + static_cast<std::ptrdiff_t>(kept),
				   spawners.begin() + static_cast<std::ptrdiff_t>(counted));
}

void CLevelMap::ClearSpawners()
{
	std::vector<CLevelSpawner*> old;
	old.swap(spawners);
	for (CLevelSpawner* spawner : old)
	{
		spawner->Release();
	}
}

void CLevelMap::QueueArtefactRespawn(i32 definitionId, i32 x, i32 y, i32 level, i32 value, i32 parameter, i32 delay)
{
	artefactRespawns.push_back(SArtefactRespawn{definitionId, x, y, level, value, parameter, delay});
}

void CLevelMap::TickArtefactRespawns()
{
	for (size_t i = 0; i < artefactRespawns.size();)
	{
		SArtefactRespawn& entry = artefactRespawns[i];
		// The countdown is tested before it is decremented: a delay of d ticks brings the artefact back on the
		// (d + 1)-th pass.
		if (entry.delay-- > 0)
		{
			++i;
			continue;
		}
		const SArtefactRespawn due = entry;
		artefactRespawns.erase(artefactRespawns.begin() + static_cast<std::ptrdiff_t>(i));
		if (ArtefactMaker)
		{
			(void)ArtefactMaker(due.definitionId, due.x, due.y, due.level, due.value, due.parameter);
		}
	}
}
