#include "game/LevelPlayer.h"
#include "world/Active.h"

CLevelPlayerListener* LevelPlayerListener = nullptr;

namespace
{
void AddToStatistics(CLevelPlayer& levelPlayer, i32 slot, i32 amount);
} // namespace

CLevelPlayer::~CLevelPlayer()
{
	delete buildingList;
	buildingList = nullptr;
}

CArchivedObjectArray<CWorldObject>* CLevelPlayer::GetBuildingList()
{
	if (!buildingList)
	{
		buildingList = new CArchivedObjectArray<CWorldObject>;
	}
	return buildingList;
}

void CLevelPlayer::HandToSupplyCenter(CWorldObject* unit, i32 arg)
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->SupplyRequested(this, unit, arg);
	}
}

void CLevelPlayer::NoteAttack()
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->AttackNoted(this);
	}
}

void CLevelPlayer::NotifyObjectChanged(CWorldObject* object, i32 kind)
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->ObjectChanged(this, object, kind);
	}
}

namespace
{
/** The voice of @p object: active objects hold one while their owner's player speaks. */
CSoundPack* VoiceOf(CWorldObject* object)
{
	CActive* active = dynamic_cast<CActive*>(object);
	return active ? active->voicePack : nullptr;
}
} // namespace

void CLevelPlayer::PlayObjectTalk(CWorldObject* object, i32 index, i32 arg)
{
	CSoundPack* voice = VoiceOf(object);
	if (index == -1 || !voice || !LevelPlayerListener)
	{
		return;
	}
	LevelPlayerListener->ObjectTalk(this, object, voice, index, nullptr, arg);
}

void CLevelPlayer::PlayObjectTalkAt(CWorldObject* object, i32 index, const CPosition& at, i32 arg)
{
	CSoundPack* voice = VoiceOf(object);
	if (!voice)
	{
		return;
	}
	lastEventPosition = at;
	if (index == -1 || !LevelPlayerListener)
	{
		return;
	}
	LevelPlayerListener->ObjectTalk(this, object, voice, index, &at, arg);
}

i32 CLevelPlayer::PlayPlayerTalk(i32 index, i32 delayed)
{
	return LevelPlayerListener ? LevelPlayerListener->PlayerTalk(this, index, nullptr, delayed) : 0;
}

void CLevelPlayer::PlayPlayerTalkAt(i32 index, const CPosition& at, i32 delayed)
{
	lastEventPosition = at;
	if (LevelPlayerListener)
	{
		(void)LevelPlayerListener->PlayerTalk(this, index, &at, delayed);
	}
}

void CLevelPlayer::SpendMoney(i32 amount, i32 reason)
{
	money -= amount;
	AddToStatistics(*this, reason, amount);
	spentTotal += amount;
}

namespace
{
/** Statistics slot of money from scripts, gifts and pick-ups. */
constexpr i32 GiftIncomeSlot = 2;

void AddToStatistics(CLevelPlayer& levelPlayer, i32 slot, i32 amount)
{
	if (slot >= 0 && slot < CLevelPlayer::eStatisticsSlots)
	{
		levelPlayer.statistics[slot] += amount;
	}
}
} // namespace

void CLevelPlayer::RefundMoney(i32 amount, i32 reason)
{
	money += amount;
	AddToStatistics(*this, reason, -amount);
	spentTotal -= amount;
}

void CLevelPlayer::EarnMoney(i32 amount, i32 reason)
{
	money += amount;
	AddToStatistics(*this, reason, amount);
	incomeTotal += amount;
}

void CLevelPlayer::AddMoney(i32 amount)
{
	money += amount;
	incomeTotal += amount;
	AddToStatistics(*this, GiftIncomeSlot, amount);
}

void CLevelPlayer::RemoveMoney(i32 amount)
{
	money -= amount;
	incomeTotal -= amount;
	AddToStatistics(*this, GiftIncomeSlot, -amount);
}

void CLevelPlayer::SetMoney(i32 amount)
{
	money = amount;
	incomeTotal += amount;
	AddToStatistics(*this, GiftIncomeSlot, amount);
}

int CLevelPlayer::Tick(u32)
{
	return 1;
}
