// What the front end's buttons start: the sides' campaigns and tutorials, the map editor, the front-end music and the
// film archive's button. Each start that succeeds opens the interface of the game mode it left.

#include "app/GameStart.h"
#include "app/PlayerProfile.h"
#include "app/Session.h"
#include "controller/MusicController.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "platform/Resources.h"

#include <string>

namespace
{
/** The string of the six campaign names, separated by ";": the three sides' campaigns, then their tutorials. */
constexpr u32 CampaignNamesString = 6407;
constexpr i32 CampaignCount = 6;

/** Piece @p index of the campaign names, or "" when the string or the piece is missing. */
std::string CampaignName(i32 index)
{
	std::string names;
	if (index < 0 || index >= CampaignCount || !LoadResourceString(CampaignNamesString, &names))
	{
		return {};
	}
	size_t start = 0;
	for (i32 piece = 0; piece < index; ++piece)
	{
		const size_t next = names.find(';', start);
		if (next == std::string::npos)
		{
			return {};
		}
		start = next + 1;
	}
	const size_t end = names.find(';', start);
	return names.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

i32 StartFrontEndCampaign(i32 index)
{
	const std::string name = CampaignName(index);
	if (name.empty() || !StartCampaign(name.c_str()))
	{
		return 0;
	}
	SetInterfaceMode(GameMode, 1);
	return 1;
}

i32 StartFrontEndEditor()
{
	if (!StartEditor())
	{
		return 0;
	}
	SetInterfaceMode(GameMode, 1);
	return 1;
}

i32 HaveVideosToShow()
{
	return CurrentProfile.seenVideos.empty() ? 0 : 1;
}

void StartDefaultMusic()
{
	PlayMusicList(0);
}
} // namespace

void InstallFrontEndStarts()
{
	FrontEndHooks.startCampaign = &StartFrontEndCampaign;
	FrontEndHooks.startEditor = &StartFrontEndEditor;
	FrontEndHooks.playMusic = &PlayMusicList;
	FrontEndHooks.haveVideos = &HaveVideosToShow;
	InterfaceStartDefaultMusic = &StartDefaultMusic;
}
