// The computer player's laser walls: once a defence tower stands on its base and its side offers the laser-wall post,
// it raises a pair of posts a few cells apart and links every two of its posts that stand within reach, so that a
// beam closes the line between them.
#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "world/LiveObject.h"
#include "world/ParameterDatabase.h"

#include <algorithm>

namespace
{
/** The laser-wall post each side orders (indexed by side 1..3). */
const char* const LaserWallNames[3] = {"RIR_LaserWallTower", "ED_LaserWallTower", "LC_LaserWallTower"};
/** Building kind of a defence tower. */
constexpr i32 DefenceTowerKind = 18;
/** The posts a player raises: one wall. */
constexpr size_t PostsWanted = 2;
/** Cells east of the first post at which the second is wished: within the five cells over which posts link. */
constexpr i32 PostSpacing = 3;
} // namespace

const char* CPlayerAI::LaserWallName() const
{
	const i32 side = GetSide();
	return side >= 1 && side <= 3 ? LaserWallNames[side - 1] : nullptr;
}

void CPlayerAI::LaserWallStep()
{
	if (IsNotComputerControlled() || !LevelPlayer || !(Features & 0x40000000))
	{
		return;
	}
	const char* name = LaserWallName();
	if (!name || !IsOffered(ParameterDatabase.FindRecordIdByName(name)))
	{
		return;
	}
	const std::vector<CBuilding*> posts = LaserWallPosts();
	// A post joins no building list, so its order never sees it come: the order and its pending entry end here once
	// a post stands on the ordered cell.
	const auto standsOn = [&posts](const CPendingBuild& pending)
	{
		return (pending.Tag >> 16) == static_cast<u32>(eLaserWallOrderKind) &&
			   std::any_of(posts.begin(), posts.end(),
						   [&pending](const CBuilding* post)
						   { return post->CellX() == pending.X && post->CellY() == pending.Y; });
	};
	for (size_t i = 0; i < PendingBuildings.size();)
	{
		if (!standsOn(PendingBuildings[i]))
		{
			++i;
			continue;
		}
		const u32 tag = PendingBuildings[i].Tag;
		std::erase_if(BuildOrders,
					  [tag](const CBuildOrder& order) { return order.OrderKind == 0 && order.Tag == tag; });
		PendingBuildings.erase(PendingBuildings.begin() + static_cast<std::ptrdiff_t>(i));
	}
	// A wall guards a base that already defends itself: its towers come first.
	bool towers = false;
	for (i32 i = 0; CWorldObject* object = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		const CBuilding* building = dynamic_cast<CBuilding*>(object);
		towers = towers || (building && building->buildingKind == DefenceTowerKind);
	}
	if (towers && posts.size() < PostsWanted)
	{
		const i32 x = posts.empty() ? -1 : posts[0]->CellX() + PostSpacing;
		const i32 y = posts.empty() ? -1 : posts[0]->CellY();
		(void)RequestBuilding(eLaserWallOrderKind, -1, x, y, 0);
	}
	for (size_t a = 0; a < posts.size(); ++a)
	{
		for (size_t b = a + 1; b < posts.size(); ++b)
		{
			// Posts that are not yet partners are linked (the link checks reach, room and a free line).
			if (posts[a]->WallSlotOf(posts[b]) == -1)
			{
				posts[a]->ToggleLaserWallPartner(posts[b]);
			}
		}
	}
}
